#pragma once

#include <vector>

// Circular delay memory for the chorus with linearly interpolated reads.
class MDelayLine {
public:
    // Audio thread: no allocation, no locks. The content delay samples behind
    // the write position. Ends for any delay (huge or not finite) and reads
    // silence from an empty line.
    float read(float delay) const noexcept;

    // Audio thread: no allocation, no locks. Stores at the write position and
    // moves it on by one, wrapping at the length.
    void write(float value) noexcept
    {
        if (data.empty())
            return;
        const int i = writePosition % length();
        data[i] = value;
        writePosition = (i + 1) % length();
    }

    // Allocates: n zeros (the write position stays).
    void resize(int n);
    void clear();
    void release();

    int length() const { return static_cast<int>(data.size()); }
    int position() const { return writePosition; }

private:
    int writePosition = 0;
    std::vector<float> data;
};
