#pragma once

#include "engine/dsp/MStageSetup.h"

#include <vector>

// Circular delay memory for the chorus with linearly interpolated reads.
// Holds a fixed duration at the prepared rate.
class MDelayLine {
public:
    // seconds: the duration the line holds; maxLength caps it in samples so
    // that absurd host rates cannot ask for absurd allocations.
    MDelayLine(double lineSeconds, int lineMaxLength) : seconds(lineSeconds), maxLength(lineMaxLength) {}

    // Allocates: (int)(rate x seconds) zeros for the rate in single
    // precision, at least one, at most maxLength. The write position stays.
    void prepare(const MStageSetup& setup);
    // Zeroes the memory and moves the write position to the start.
    void reset() noexcept;

    // read and write are per sample and have no block form: the chorus feeds
    // each line from the other line's read of the same sample.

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

    int length() const { return static_cast<int>(data.size()); }
    int position() const { return writePosition; }

private:
    double seconds;
    int maxLength;
    int writePosition = 0;
    std::vector<float> data;
};
