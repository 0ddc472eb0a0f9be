#pragma once

#include <juce_core/juce_core.h>

#include <cstdio>
#include <string>

namespace kovwin::importer {

// A JUCE input stream over a C stdio file, so that a sample whose name is not
// valid UTF-8 (which a juce::File cannot name) still opens by its bytes.
class StdioInputStream final : public juce::InputStream {
public:
    // nullptr when the file cannot be opened as a regular file.
    static std::unique_ptr<StdioInputStream> open(const std::string& path);
    ~StdioInputStream() override;

    juce::int64 getTotalLength() override { return length; }
    bool isExhausted() override;
    int read(void* destBuffer, int maxBytesToRead) override;
    juce::int64 getPosition() override { return position; }
    bool setPosition(juce::int64 newPosition) override;

private:
    StdioInputStream(std::FILE* file, juce::int64 size) : stream(file), length(size) {}

    std::FILE* stream;
    juce::int64 length;
    juce::int64 position = 0;
};

} // namespace kovwin::importer
