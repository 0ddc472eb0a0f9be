/*
 * Serialises sample blocks for tests: a header of four 32-bit fields and a 64-bit frame count,
 * then every sample copied byte for byte from memory. Int16 and float blocks differ only in their
 * format code and sample type.
 */
#include "support/EmbeddedBlockWriter.h"

#include <cstring>

namespace kovwin::test {

namespace {

template <typename Value>
void putLittleEndian(Bytes& out, Value value)
{
    unsigned char raw[sizeof(Value)];
    std::memcpy(raw, &value, sizeof(Value));
    for (unsigned char byte : raw)
        out.push_back(byte);
}

template <typename Sample>
Bytes block(std::int32_t format, std::int32_t sampleRate, std::int32_t channels, const std::vector<Sample>& samples)
{
    EmbeddedBlockHeader header;
    header.format = format;
    header.sampleRate = sampleRate;
    header.channels = channels;
    // Frames are samples per channel: 6 samples over 2 channels give 3 frames, and a channel count
    // of zero or less gives 0 instead of dividing by it.
    header.frames = channels > 0 ? static_cast<std::int64_t>(samples.size()) / channels : 0;
    Bytes out = embeddedBlockHeader(header);
    for (Sample sample : samples)
        putLittleEndian(out, sample);
    return out;
}

} // namespace

Bytes embeddedBlockHeader(const EmbeddedBlockHeader& header)
{
    Bytes out;
    putLittleEndian(out, header.format);
    putLittleEndian(out, header.sampleRate);
    putLittleEndian(out, header.channels);
    // The reserved field is always written as zero.
    putLittleEndian(out, std::int32_t{0});
    putLittleEndian(out, header.frames);
    return out;
}

Bytes embeddedInt16Block(std::int32_t sampleRate, std::int32_t channels, const std::vector<std::int16_t>& samples)
{
    return block(2, sampleRate, channels, samples);
}

Bytes embeddedFloatBlock(std::int32_t sampleRate, std::int32_t channels, const std::vector<float>& samples)
{
    return block(4, sampleRate, channels, samples);
}

} // namespace kovwin::test
