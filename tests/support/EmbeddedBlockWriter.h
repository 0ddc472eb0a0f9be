#pragma once

#include "support/WavWriter.h"

#include <cstdint>
#include <vector>

namespace kovwin::test {

// The bytes of a sample block as instrument files embed it: a 24-byte header
// (format, rate, channels, reserved, frames) and the interleaved samples.
// The header fields can be forged to make broken blocks.
struct EmbeddedBlockHeader {
    std::int32_t format = 2;
    std::int32_t sampleRate = 44100;
    std::int32_t channels = 1;
    std::int64_t frames = 0;
};

Bytes embeddedBlockHeader(const EmbeddedBlockHeader& header);
Bytes embeddedInt16Block(std::int32_t sampleRate, std::int32_t channels, const std::vector<std::int16_t>& samples);
Bytes embeddedFloatBlock(std::int32_t sampleRate, std::int32_t channels, const std::vector<float>& samples);

} // namespace kovwin::test
