#pragma once

#include "engine/files/MSoundFile.h"

// Reads a RIFF/WAVE file of integer PCM (8, 16, 24 or 32 bits, mono or
// stereo) with the unity note and first loop of its "smpl" chunk.
//
// Files come from users' disks and are treated as hostile: the chunk walk
// reads sizes as unsigned 32-bit values, stops at the end of the file and
// refuses any header that does not describe a readable sample (see open).
// The stream is held open only between open and close; zones close it as
// soon as they have read what they need.
class MWaveFile final : public MSoundFile {
public:
    MWaveFile() = default;
    ~MWaveFile() override;
    MWaveFile(const MWaveFile&) = delete;
    MWaveFile& operator=(const MWaveFile&) = delete;

    // Walks the chunks of the file at `path` (container and offset unused).
    // Succeeds only for a "fmt " chunk of integer PCM (format tag 1), 1 or 2
    // channels, a sample rate above 0, 8/16/24/32 bits with a matching block
    // align (0 means channels x bytes), followed by a "data" chunk of at least
    // one whole frame. On success the reader stands at frame 0.
    bool open(const std::string& path, std::FILE* container, std::int64_t offset) override;
    // Opens the file again for a read. When it still has the size it had
    // when its header was read, the header is kept (only the data is read,
    // unbuffered: a streamed fill is then one read call per contiguous run of
    // frames); otherwise it is walked again as by open. A file that changed
    // in place at the same size can only give other sample values: reads
    // stay inside the data the header described.
    void reopen() override;
    void close() override;
    std::int64_t readInt16(std::int16_t* dst, std::int64_t frames) override;
    std::int64_t readFloat(float* dst, std::int64_t frames) override;
    void seek(std::int64_t frame) override;

    bool isOpen() const override { return stream != nullptr; }
    std::int32_t sampleRate() const override { return rate; }
    std::int32_t channels() const override { return channelCount; }
    std::int64_t frames() const override { return frameCount; }
    bool hasUnityNote() const override { return unityNoteFound; }
    bool hasLoop() const override { return loopFound; }
    std::int64_t loopStart() const override { return firstLoopStart; }
    std::int64_t loopEnd() const override { return firstLoopEnd; }
    std::int8_t unityNote() const override { return unity; }

private:
    void resetHeader();
    bool walkChunks();
    bool readFormatChunk(std::uint64_t bytesAvailable);
    void readSampleChunk(std::uint64_t bytesAvailable);
    template <typename Value>
    std::int64_t readFrames(Value* dst, std::int64_t frames);
    void placeStreamAtCursor();

    std::string path;
    std::FILE* stream = nullptr;
    // The file's size when its header was walked; -1 when no header is known.
    std::int64_t walkedFileSize = -1;
    std::int32_t rate = 44100;
    std::int32_t channelCount = 2;
    std::int32_t bytesPerSample = 0;
    std::int64_t blockSize = 0;
    std::int64_t dataOffset = 0;
    std::int64_t frameCount = 0;
    bool unityNoteFound = false;
    std::int8_t unity = 0;
    bool loopFound = false;
    std::int64_t firstLoopStart = 0;
    std::int64_t firstLoopEnd = 0;
    // The frame the next read starts at; reads stop at frameCount, so the
    // bytes of a chunk that follows the data never reach a voice.
    std::int64_t cursor = 0;
};
