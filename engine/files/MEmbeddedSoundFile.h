#pragma once

#include "engine/files/MSoundFile.h"

// Reads a raw sample block stored inside an instrument file:
//
//   offset 0   int32  sample format: 2 = int16 samples, 4 = float32 samples
//   offset 4   int32  sample rate (Hz)
//   offset 8   int32  channels, 1 or 2
//   offset 12  4 bytes reserved
//   offset 16  int64  frames
//   offset 24  frames x channels samples, interleaved
//
// The container stream belongs to the instrument and stays open while the
// instrument exists; reopen and close leave it alone. Blocks are delivered in
// their own format only: reading an int16 block as float (or the reverse)
// delivers nothing.
class MEmbeddedSoundFile final : public MSoundFile {
public:
    static constexpr std::int64_t kHeaderBytes = 24;
    static constexpr std::int32_t kFormatInt16 = 2;
    static constexpr std::int32_t kFormatFloat = 4;

    MEmbeddedSoundFile() = default;
    MEmbeddedSoundFile(const MEmbeddedSoundFile&) = delete;
    MEmbeddedSoundFile& operator=(const MEmbeddedSoundFile&) = delete;

    // Reads the block header at `offset` of `container` (the path is unused).
    // Succeeds only for format 2 or 4, 1 or 2 channels, a rate above 0, at
    // least one frame, and a block that lies wholly inside the file.
    bool open(const std::string& path, std::FILE* container, std::int64_t offset) override;
    void reopen() override {}
    void close() override {}
    std::int64_t readInt16(std::int16_t* dst, std::int64_t frames) override;
    std::int64_t readFloat(float* dst, std::int64_t frames) override;
    void seek(std::int64_t frame) override;

    bool isOpen() const override { return opened; }
    std::int32_t sampleRate() const override { return rate; }
    std::int32_t channels() const override { return channelCount; }
    std::int64_t frames() const override { return frameCount; }
    bool hasUnityNote() const override { return false; }
    bool hasLoop() const override { return false; }
    std::int64_t loopStart() const override { return 0; }
    std::int64_t loopEnd() const override { return 0; }
    std::int8_t unityNote() const override { return 0; }

    std::int32_t format() const { return sampleFormat; }

private:
    std::int64_t readBlock(void* dst, std::int64_t frames, std::int32_t wantedFormat);

    std::FILE* container = nullptr;
    std::int64_t blockOffset = 0;
    bool opened = false;
    std::int32_t sampleFormat = 0;
    std::int32_t rate = 0;
    std::int32_t channelCount = 0;
    std::int64_t frameCount = 0;
    // The frame the next read starts at. Every read positions the shared
    // container itself, so other readers of the same file cannot misplace it.
    std::int64_t cursor = 0;
};
