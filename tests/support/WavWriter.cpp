/*
 * Encodes WAV files as byte vectors: little-endian helpers write integers and four-character IDs,
 * free functions build chunk bodies, and RiffBuilder collects chunks into a body that build wraps
 * with the RIFF header. wavBytes puts fmt, an optional smpl and data together in that order;
 * writeBytes saves any byte vector to disk.
 */
#include "support/WavWriter.h"

#include <cstdio>
#include <stdexcept>

namespace kovwin::test {

namespace {

// Writes the low 16 bits least significant byte first and drops higher bits, e.g. 0x1234 gives 34
// 12.
void put16(Bytes& out, std::uint32_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(Bytes& out, std::uint32_t value)
{
    // Low half then high half, so 0x12345678 gives 78 56 34 12.
    put16(out, value & 0xFFFFu);
    put16(out, value >> 16);
}

void putId(Bytes& out, const std::string& id)
{
    // IDs are cut or space-padded to exactly four bytes, e.g. "fmt" becomes "fmt ".
    for (std::size_t i = 0; i < 4; ++i)
        out.push_back(i < id.size() ? static_cast<std::uint8_t>(id[i]) : ' ');
}

} // namespace

Bytes formatChunkBody(const WavFormat& format)
{
    Bytes out;
    // A negative blockAlign means channels times bytes per sample, e.g. 2 channels at 24 bits
    // gives 6; a forged value is written as given and also scales the byte rate.
    const std::uint32_t block = format.blockAlign >= 0
        ? static_cast<std::uint32_t>(format.blockAlign)
        : format.channels * (format.bitsPerSample / 8u);
    put16(out, format.formatTag);
    put16(out, format.channels);
    put32(out, format.sampleRate);
    // Byte rate is sampleRate times block, e.g. 44100 × 4 = 176400.
    put32(out, format.sampleRate * block);
    put16(out, block);
    put16(out, format.bitsPerSample);
    return out;
}

Bytes pcmBytes(const std::vector<std::int32_t>& samples, int bitsPerSample)
{
    Bytes out;
    const int width = bitsPerSample / 8;
    for (std::int32_t sample : samples) {
        std::uint32_t stored = static_cast<std::uint32_t>(sample);
        // 8-bit WAV data is unsigned, so -128..127 is shifted to 0..255; other widths keep the low
        // two's-complement bytes, e.g. -1 at 24 bits gives FF FF FF.
        if (width == 1)
            stored = static_cast<std::uint32_t>(sample + 128);
        for (int b = 0; b < width; ++b)
            out.push_back(static_cast<std::uint8_t>(stored >> (8 * b)));
    }
    return out;
}

Bytes sampleChunkBody(std::uint8_t unityNote, const std::vector<WavLoop>& loops)
{
    return sampleChunkBody(unityNote, loops, static_cast<std::int32_t>(loops.size()));
}

Bytes sampleChunkBody(std::uint8_t unityNote, const std::vector<WavLoop>& loops, std::int32_t declaredLoopCount)
{
    Bytes out;
    put32(out, 0);          // manufacturer
    put32(out, 0);          // product
    put32(out, 22675);      // sample period (ns)
    put32(out, unityNote);  // MIDI unity note
    put32(out, 0);          // pitch fraction
    put32(out, 0);          // SMPTE format
    put32(out, 0);          // SMPTE offset
    // The declared count may differ from the loops written, so tests can forge a count that lies.
    put32(out, static_cast<std::uint32_t>(declaredLoopCount));
    put32(out, 0);          // sampler data
    // Each loop adds six 32-bit fields, 24 bytes.
    for (std::size_t i = 0; i < loops.size(); ++i) {
        put32(out, static_cast<std::uint32_t>(i)); // cue point id
        put32(out, 0);                             // type: forward
        put32(out, static_cast<std::uint32_t>(loops[i].start));
        put32(out, static_cast<std::uint32_t>(loops[i].end));
        put32(out, 0); // fraction
        put32(out, 0); // play count: endless
    }
    return out;
}

RiffBuilder& RiffBuilder::chunk(const std::string& id, const Bytes& chunkBody)
{
    return chunkWithSize(id, chunkBody, static_cast<std::uint32_t>(chunkBody.size()));
}

RiffBuilder& RiffBuilder::chunkWithSize(const std::string& id, const Bytes& chunkBody, std::uint32_t declaredSize)
{
    putId(body, id);
    put32(body, declaredSize);
    body.insert(body.end(), chunkBody.begin(), chunkBody.end());
    // An odd body gets one pad byte that its size field does not count.
    if (chunkBody.size() % 2 != 0)
        body.push_back(0);
    return *this;
}

RiffBuilder& RiffBuilder::raw(const Bytes& bytes)
{
    body.insert(body.end(), bytes.begin(), bytes.end());
    return *this;
}

Bytes RiffBuilder::build() const
{
    // The true RIFF size counts the 4-byte WAVE ID plus every chunk with its header and pad.
    return buildWithRiffSize(static_cast<std::uint32_t>(body.size() + 4));
}

Bytes RiffBuilder::buildWithRiffSize(std::uint32_t riffSize) const
{
    Bytes out;
    putId(out, "RIFF");
    put32(out, riffSize);
    putId(out, "WAVE");
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes wavBytes(const WavContent& wav)
{
    RiffBuilder riff;
    riff.chunk("fmt ", formatChunkBody(wav.format));
    if (wav.withSampleChunk)
        riff.chunk("smpl", sampleChunkBody(wav.unityNote, wav.loops));
    riff.chunk("data", pcmBytes(wav.samples, wav.format.bitsPerSample));
    return riff.build();
}

void writeBytes(const std::string& path, const Bytes& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        throw std::runtime_error("cannot write " + path);
    // fwrite is skipped for an empty vector, leaving an empty file.
    const std::size_t written = bytes.empty() ? 0 : std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    // A short write throws only after the file is closed.
    if (written != bytes.size())
        throw std::runtime_error("short write to " + path);
}

} // namespace kovwin::test
