#pragma once

#include "support/TempDirectory.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kovwin::test {

// Sample files for the import's tests, written at test time.

enum class FixtureFormat { wav, floatWav, aiff, flac, oggVorbis };

struct SampleFixture {
    FixtureFormat format = FixtureFormat::wav;
    int channels = 1;
    int bitsPerSample = 16;
    double sampleRate = 44100.0;
    // Interleaved integers of bitsPerSample's width.
    std::vector<std::int32_t> samples;
    int rootKey = -1;                 // -1: none written
    std::int64_t loopStart = -1;      // -1: no loop; end exclusive
    std::int64_t loopEnd = -1;
};

// A ramp of frames x channels integers of the given width, distinct per channel.
std::vector<std::int32_t> rampSamples(std::int64_t frames, int channels, int bitsPerSample);

// Writes the fixture with JUCE's writers; false when this build cannot
// write the format.
bool writeSampleFixture(const std::string& path, const SampleFixture& fixture);

// A 16-bit mono WAV of the given frames, with a root key when rootKey >= 0.
void writeSmallWav(const std::string& path, std::int64_t frames = 100, int rootKey = -1);

void writeText(const std::string& path, const std::string& text);

} // namespace kovwin::test
