#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// A zone's sample data source: a WAV file on disk or a block embedded in an
// instrument file. Frames are delivered interleaved (one value per mono frame,
// left then right for stereo) as int16 or float32, whichever the instrument
// holds its samples in.
//
// Readers only deliver frames of their own sample data: a read never runs past
// the end of the data, whatever lies behind it in the file.
class MSoundFile {
public:
    virtual ~MSoundFile() = default;

    // MWaveFile uses only the path, MEmbeddedSoundFile only the container
    // stream and the offset of the block inside it.
    virtual bool open(const std::string& path, std::FILE* container, std::int64_t offset) = 0;
    // Opens the remembered sample again when it is closed.
    virtual void reopen() = 0;
    virtual void close() = 0;
    // Read `frames` frames from the current frame on; return the frames delivered.
    virtual std::int64_t readInt16(std::int16_t* dst, std::int64_t frames) = 0;
    virtual std::int64_t readFloat(float* dst, std::int64_t frames) = 0;
    // Places the reader at a frame of the sample data. A frame outside the data
    // leaves nothing to read.
    virtual void seek(std::int64_t frame) = 0;

    virtual bool isOpen() const = 0;
    virtual std::int32_t sampleRate() const = 0;
    virtual std::int32_t channels() const = 0;
    virtual std::int64_t frames() const = 0;
    virtual bool hasUnityNote() const = 0;
    virtual bool hasLoop() const = 0;
    virtual std::int64_t loopStart() const = 0;
    virtual std::int64_t loopEnd() const = 0;
    virtual std::int8_t unityNote() const = 0;
};
