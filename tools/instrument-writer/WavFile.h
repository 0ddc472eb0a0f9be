#pragma once

#include "tools/instrument-writer/Tones.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kovwin::writer {

// What a WAV file's "smpl" chunk says about its sample.
struct SampleChunk {
    std::uint8_t unityNote = 60;
    bool hasLoop = false;
    std::int32_t loopStart = 0;
    std::int32_t loopEnd = 0;
};

// The shape of an integer PCM RIFF WAVE file's frames.
struct WavLayout {
    std::int32_t sampleRate = 44100;
    std::int32_t channels = 1;
    int bitsPerSample = 16; // 8, 16, 24 or 32
};

// Everything of such a file before its sample bytes, for a writer that
// streams dataBytes bytes after it (and one pad byte when dataBytes is odd).
std::vector<std::uint8_t> encodeWavHeader(const WavLayout& layout, std::uint32_t dataBytes,
    const std::optional<SampleChunk>& sampleChunk = std::nullopt);

// An integer PCM RIFF WAVE file of 8, 16, 24 or 32 bits.
std::vector<std::uint8_t> encodeWav(const SampleData& data, int bitsPerSample = 16,
    const std::optional<SampleChunk>& sampleChunk = std::nullopt);
bool writeWav(const std::string& path, const SampleData& data, int bitsPerSample = 16,
    const std::optional<SampleChunk>& sampleChunk = std::nullopt);

// Reads an integer PCM WAV (8 to 32 bits, mono or stereo) for embedding;
// nullopt when the file is not one.
std::optional<SampleData> readWav(const std::string& path, std::optional<SampleChunk>* sampleChunk = nullptr);

bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

} // namespace kovwin::writer
