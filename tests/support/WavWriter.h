#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kovwin::test {

using Bytes = std::vector<std::uint8_t>;

// Builds RIFF/WAVE files byte by byte so tests can make both proper files and
// every kind of broken one. Samples are given as signed values of the stored
// width (8-bit samples as -128..127; they are stored offset by 128).
struct WavLoop {
    std::int32_t start = 0;
    std::int32_t end = 0;
};

struct WavFormat {
    std::uint16_t formatTag = 1;
    std::uint16_t channels = 1;
    std::uint32_t sampleRate = 44100;
    std::uint16_t bitsPerSample = 16;
    // -1: channels x bytes per sample.
    std::int32_t blockAlign = -1;
};

// The body of a "fmt " chunk (16 bytes).
Bytes formatChunkBody(const WavFormat& format);
// Interleaved samples packed little-endian in the given width.
Bytes pcmBytes(const std::vector<std::int32_t>& samples, int bitsPerSample);
// The body of a "smpl" chunk with the unity note and the given loops; the loop
// count field says loops.size() unless declaredLoopCount is given.
Bytes sampleChunkBody(std::uint8_t unityNote, const std::vector<WavLoop>& loops);
Bytes sampleChunkBody(std::uint8_t unityNote, const std::vector<WavLoop>& loops, std::int32_t declaredLoopCount);

// A RIFF file put together chunk by chunk. Odd-sized chunks get their pad
// byte. Sizes may be forged to test hostile files.
class RiffBuilder {
public:
    RiffBuilder& chunk(const std::string& id, const Bytes& body);
    // A chunk whose size field says declaredSize whatever the body holds.
    RiffBuilder& chunkWithSize(const std::string& id, const Bytes& body, std::uint32_t declaredSize);
    RiffBuilder& raw(const Bytes& bytes);
    // The whole file; the RIFF size is the true one unless forged.
    Bytes build() const;
    Bytes buildWithRiffSize(std::uint32_t riffSize) const;

private:
    Bytes body;
};

// A complete, well-formed WAV file: fmt, optional smpl, data.
struct WavContent {
    WavFormat format;
    std::vector<std::int32_t> samples;
    bool withSampleChunk = false;
    std::uint8_t unityNote = 60;
    std::vector<WavLoop> loops;
};
Bytes wavBytes(const WavContent& wav);

void writeBytes(const std::string& path, const Bytes& bytes);

} // namespace kovwin::test
