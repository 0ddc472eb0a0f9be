/*
 * Reads an audio block stored at an offset inside an open container file. open parses a
 * little-endian header giving format, rate, channels and frame count, and checks that the frames
 * fit in the file. seek and the two typed reads then work on a frame cursor. Nothing reads unless
 * open succeeded, and a read only proceeds when the requested type matches the stored format.
 */
#include "engine/files/MEmbeddedSoundFile.h"
#include "engine/files/AbandonableReads.h"

#include "platform/Utf8File.h"

#include <algorithm>
#include <cmath>

namespace {

// Assembles the value with bytes[3] as the most significant byte, so the bytes 01 00 00 00 give 1.
std::int32_t readInt32(const unsigned char* bytes)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return static_cast<std::int32_t>(value);
}

std::int64_t readInt64(const unsigned char* bytes)
{
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return static_cast<std::int64_t>(value);
}

} // namespace

bool MEmbeddedSoundFile::open(const std::string&, std::FILE* stream, std::int64_t offset)
{
    opened = false;
    cursor = 0;
    if (stream == nullptr || offset < 0)
        return false;
    container = stream;
    blockOffset = offset;

    unsigned char header[kHeaderBytes];
    if (!platform::seekFile(container, offset, SEEK_SET)
        || readUnlessAbandoned(header, sizeof header, container) != sizeof header)
        return false;
    sampleFormat = readInt32(header);
    rate = readInt32(header + 4);
    channelCount = readInt32(header + 8);
    frameCount = readInt64(header + 16);

    // The format code also serves as the byte width of one sample in every frame-size product
    // below.
    if (sampleFormat != kFormatInt16 && sampleFormat != kFormatFloat)
        return false;
    if (rate <= 0 || (channelCount != 1 && channelCount != 2) || frameCount < 1)
        return false;
    // The whole block must lie inside the file; compared by division so that a
    // forged frame count cannot overflow.
    const std::int64_t fileBytes = platform::fileSize(container);
    const std::int64_t bytesAfterHeader = fileBytes - offset - kHeaderBytes;
    const std::int64_t frameBytes = static_cast<std::int64_t>(channelCount) * sampleFormat;
    // For example, with 1000 bytes after the header and stereo 2-byte samples (4 bytes per frame),
    // at most 250 frames are accepted.
    if (fileBytes < 0 || bytesAfterHeader < 0 || frameCount > bytesAfterHeader / frameBytes)
        return false;
    opened = true;
    return true;
}

void MEmbeddedSoundFile::seek(std::int64_t frame)
{
    // An out-of-range frame parks the cursor at the end, so the next reads return 0.
    if (opened)
        cursor = (frame >= 0 && frame <= frameCount) ? frame : frameCount;
}

std::int64_t MEmbeddedSoundFile::readInt16(std::int16_t* dst, std::int64_t frames)
{
    return readBlock(dst, frames, kFormatInt16);
}

std::int64_t MEmbeddedSoundFile::readFloat(float* dst, std::int64_t frames)
{
    return readBlock(dst, frames, kFormatFloat);
}

std::int64_t MEmbeddedSoundFile::readBlock(void* dst, std::int64_t frames, std::int32_t wantedFormat)
{
    if (!opened || dst == nullptr || frames <= 0 || sampleFormat != wantedFormat)
        return 0;
    // The request is limited to the frames that remain after the cursor.
    const std::int64_t wanted = std::min(frames, frameCount - cursor);
    if (wanted <= 0)
        return 0;
    const std::int64_t frameBytes = static_cast<std::int64_t>(channelCount) * sampleFormat;
    // Seeks on every call because other readers may share the container stream.
    if (!platform::seekFile(container, blockOffset + kHeaderBytes + cursor * frameBytes, SEEK_SET))
        return 0;
    const std::size_t bytesRead = readUnlessAbandoned(dst, static_cast<std::size_t>(wanted * frameBytes), container);
    // A short read is rounded down to whole frames. The cursor advances only by those frames, so
    // the next call seeks back to the first incomplete frame.
    const std::int64_t framesRead = static_cast<std::int64_t>(bytesRead) / frameBytes;
    if (sampleFormat == kFormatFloat) {
        // A NaN or infinity from a damaged file would never leave the effects'
        // feedback paths again; play it as silence.
        float* values = static_cast<float*>(dst);
        // Only the samples that were actually read are scanned.
        for (std::int64_t i = 0; i < framesRead * channelCount; ++i)
            if (!std::isfinite(values[i]))
                values[i] = 0.0f;
    }
    cursor += framesRead;
    return framesRead;
}
