/*
 * Converts SampleData to and from integer PCM RIFF WAVE bytes. encodeWav places encodeWavHeader's
 * header first, then each interleaved value quantised to the chosen width, then a pad byte when
 * the sample bytes are odd; writeWav passes the result to writeFile. readWav walks the chunks
 * after the RIFF header, keeping the fmt chunk's layout and, when asked, the smpl chunk's unity
 * note and first loop, and returns on the first data chunk.
 */
#include "tools/instrument-writer/WavFile.h"

#include "engine/dsp/SampleScales.h"
#include "platform/Utf8File.h"
#include "tools/instrument-writer/ByteWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace kovwin::writer {

namespace {

std::int32_t quantise(float value, int bits)
{
    const double scale = std::ldexp(1.0, bits - 1);
    const double limited = std::clamp(static_cast<double>(value), -1.0, 1.0);
    // Rounds, then clamps to the signed range of that width, with scale being 2^(bits-1); for 16
    // bits, 1.0 gives 32768, which is clamped to 32767, and -1.0 gives -32768.
    return static_cast<std::int32_t>(std::clamp(std::lround(limited * scale), static_cast<long>(-scale), static_cast<long>(scale - 1)));
}

void writeSampleValue(ByteWriter& out, float value, int bits)
{
    const std::int32_t q = quantise(value, bits);
    switch (bits) {
    // 8-bit WAV samples are unsigned with 128 as zero, so -128..127 is shifted to 0..255.
    case 8: out.u8(static_cast<std::uint8_t>(q + 128)); break;
    case 16: out.i16(static_cast<std::int16_t>(q)); break;
    case 24:
        for (int i = 0; i < 3; ++i)
            out.u8(static_cast<std::uint8_t>(static_cast<std::uint32_t>(q) >> (8 * i)));
        break;
    default: out.i32(q); break;
    }
}

float readSampleValue(const std::uint8_t* at, int bits)
{
    switch (bits) {
    case 8: return (static_cast<int>(at[0]) - 128) / kInt8FullScale;
    case 16: return static_cast<std::int16_t>(at[0] | at[1] << 8) / kInt16FullScale;
    case 24: {
        std::int32_t v = at[0] | at[1] << 8 | at[2] << 16;
        // Bit 23 is the sign of the little-endian 24-bit value, so 2^24 is subtracted when it is
        // set: 0xFFFFFF becomes -1.
        if (v & 0x800000)
            v -= 0x1000000;
        return static_cast<float>(v / static_cast<double>(kInt24FullScale));
    }
    default: return static_cast<float>(readInt32(at) / kInt32FullScale);
    }
}

} // namespace

std::vector<std::uint8_t> encodeWavHeader(const WavLayout& layout, std::uint32_t dataBytes, const std::optional<SampleChunk>& sampleChunk)
{
    const int bytesPerSample = layout.bitsPerSample / 8;
    // The smpl chunk is an 8-byte header, 36 bytes of fixed fields and one 24-byte loop record if
    // looped, so 68 or 44 bytes.
    const std::uint32_t smplBytes = sampleChunk ? 8 + 36 + (sampleChunk->hasLoop ? 24 : 0) : 0;
    ByteWriter out;
    out.tag("RIFF");
    // The RIFF size counts everything after itself: the WAVE tag, the fmt chunk's 8-byte header
    // and 16-byte body, the smpl chunk, the data header, the data and its pad byte.
    out.u32(4 + 8 + 16 + smplBytes + 8 + dataBytes + (dataBytes % 2));
    out.tag("WAVE");
    out.tag("fmt ");
    out.u32(16);
    out.u16(1);
    out.u16(static_cast<std::uint16_t>(layout.channels));
    out.u32(static_cast<std::uint32_t>(layout.sampleRate));
    // Byte rate, e.g. 44100 × 2 channels × 2 bytes = 176400.
    out.u32(static_cast<std::uint32_t>(layout.sampleRate * layout.channels * bytesPerSample));
    out.u16(static_cast<std::uint16_t>(layout.channels * bytesPerSample));
    out.u16(static_cast<std::uint16_t>(layout.bitsPerSample));
    if (sampleChunk) {
        out.tag("smpl");
        out.u32(36 + (sampleChunk->hasLoop ? 24 : 0));
        for (int i = 0; i < 3; ++i)
            out.u32(0); // manufacturer, product, sample period
        out.u32(sampleChunk->unityNote);
        out.u32(0); // pitch fraction
        out.u32(0); // SMPTE format
        out.u32(0); // SMPTE offset
        out.u32(sampleChunk->hasLoop ? 1 : 0);
        out.u32(0); // sampler data
        if (sampleChunk->hasLoop) {
            out.u32(0); // cue point id
            out.u32(0); // type: forward
            out.i32(sampleChunk->loopStart);
            out.i32(sampleChunk->loopEnd);
            out.u32(0); // fraction
            out.u32(0); // play count: forever
        }
    }
    out.tag("data");
    out.u32(dataBytes);
    return std::move(out.bytes);
}

std::vector<std::uint8_t> encodeWav(const SampleData& data, int bitsPerSample, const std::optional<SampleChunk>& sampleChunk)
{
    const int bytesPerSample = bitsPerSample / 8;
    const auto dataBytes = static_cast<std::uint32_t>(data.values.size() * bytesPerSample);
    ByteWriter out;
    out.bytes = encodeWavHeader({ data.sampleRate, data.channels, bitsPerSample }, dataBytes, sampleChunk);
    for (float value : data.values)
        writeSampleValue(out, value, bitsPerSample);
    if (dataBytes % 2 != 0)
        out.u8(0);
    return std::move(out.bytes);
}

bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::FILE* file = platform::openUtf8File(path, "wb");
    if (file == nullptr)
        return false;
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The file is closed even after a short write, and a failing close also fails the call.
    return std::fclose(file) == 0 && written;
}

bool writeWav(const std::string& path, const SampleData& data, int bitsPerSample, const std::optional<SampleChunk>& sampleChunk)
{
    return writeFile(path, encodeWav(data, bitsPerSample, sampleChunk));
}

std::optional<SampleData> readWav(const std::string& path, std::optional<SampleChunk>* sampleChunk)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    const std::vector<std::uint8_t> file { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 || std::memcmp(file.data() + 8, "WAVE", 4) != 0)
        return std::nullopt;

    SampleData data;
    int bits = 0;
    std::size_t pos = 12;
    while (pos + 8 <= file.size()) {
        const std::uint8_t* chunk = file.data() + pos;
        const auto size = static_cast<std::uint32_t>(readInt32(chunk + 4));
        const std::size_t body = pos + 8;
        // Clipping the declared size to what remains lets a truncated file give up only the bytes
        // it holds.
        const std::size_t available = std::min<std::size_t>(size, file.size() - body);
        if (std::memcmp(chunk, "fmt ", 4) == 0 && available >= 16) {
            const std::uint8_t* f = file.data() + body;
            if ((f[0] | f[1] << 8) != 1)
                return std::nullopt;
            data.channels = f[2] | f[3] << 8;
            data.sampleRate = readInt32(f + 4);
            bits = f[14] | f[15] << 8;
        } else if (std::memcmp(chunk, "smpl", 4) == 0 && available >= 36 && sampleChunk != nullptr) {
            const std::uint8_t* s = file.data() + body;
            SampleChunk info;
            info.unityNote = s[12];
            // Offset 28 holds the loop count; a loop is taken only when the first 24-byte loop
            // record, starting at 36, fits within the chunk (36 + 24 = 60).
            info.hasLoop = readInt32(s + 28) != 0 && available >= 60;
            if (info.hasLoop) {
                info.loopStart = readInt32(s + 36 + 8);
                info.loopEnd = readInt32(s + 36 + 12);
            }
            *sampleChunk = info;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // A data chunk met before any fmt chunk still has bits 0 and is rejected here.
            if ((bits != 8 && bits != 16 && bits != 24 && bits != 32) || (data.channels != 1 && data.channels != 2))
                return std::nullopt;
            const std::size_t width = static_cast<std::size_t>(bits / 8);
            // Rounded down to whole frames: 1001 bytes of 16-bit stereo give 500 values, that is
            // 250 frames.
            const std::size_t count = available / width / data.channels * data.channels;
            data.values.resize(count);
            for (std::size_t i = 0; i < count; ++i)
                data.values[i] = readSampleValue(file.data() + body + i * width, bits);
            return data;
        }
        // An odd-sized chunk is followed by a pad byte; a size running past the end moves pos
        // beyond the file and ends the loop.
        pos = body + size + (size % 2);
    }
    return std::nullopt;
}

} // namespace kovwin::writer
