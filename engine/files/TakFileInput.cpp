/*
 * Reads the fields of an instrument file through a TakFileInput that tracks its own position and
 * the file size, so each fixed-size read or skip is checked against the bytes left before the
 * stream is touched. The first failure sets endReached, after which reads, string reads and skips
 * return false without moving. seek does not check or clear that flag, though a failing seek sets
 * it. String fields are read byte by byte by readStringField, shared with readCString.
 */
#include "engine/files/TakFileInput.h"
#include "engine/files/AbandonableReads.h"

#include "platform/Utf8File.h"

#include <cstring>

namespace {

// Reads up to limit + 1 bytes of a string; terminated tells whether a zero
// byte ended it (false: the file ended first, or the limit was reached).
std::string readStringField(std::FILE* file, int limit, bool& fileEnded, std::int64_t& consumed)
{
    std::string text;
    fileEnded = false;
    consumed = 0;
    // A negative limit is treated as 0, so at most one byte is read. With limit 4 and the bytes
    // 'abcdef', five bytes are consumed, 'abcd' is kept, 'e' is dropped and 'f' is left for the
    // next field.
    const long long maximum = static_cast<long long>(limit < 0 ? 0 : limit) + 1;
    for (long long taken = 0; taken < maximum; ++taken) {
        // An abandoned load is reported as the end of the file, so the caller's field read fails.
        const int c = readsAbandoned() ? EOF : std::fgetc(file);
        if (c == EOF) {
            fileEnded = true;
            break;
        }
        ++consumed;
        if (c == 0)
            break;
        if (static_cast<long long>(text.size()) < limit)
            text.push_back(static_cast<char>(c));
    }
    return text;
}

} // namespace

std::string readCString(std::FILE* file, int limit)
{
    bool fileEnded = false;
    std::int64_t consumed = 0;
    return readStringField(file, limit, fileEnded, consumed);
}

TakFileInput::TakFileInput(std::FILE* stream)
    : file(stream)
    , fileSize(platform::fileSize(stream))
    , at(platform::tellFile(file))
{
    // A size or position the platform cannot report marks the input as ended from the start.
    if (fileSize < 0 || at < 0)
        endReached = true;
}

bool TakFileInput::readBytes(void* destination, std::size_t size)
{
    if (endReached)
        return false;
    // Read through a bounded check first, so a short read leaves the
    // destination as it was instead of half overwritten.
    if (static_cast<std::int64_t>(size) > remaining()) {
        endReached = true;
        return false;
    }
    // A short read, from a file that shrank or a load being abandoned, ends the input, and the
    // position is not advanced.
    if (readUnlessAbandoned(destination, size, file) != size) {
        endReached = true;
        return false;
    }
    at += static_cast<std::int64_t>(size);
    return true;
}

bool TakFileInput::readInt32(std::int32_t& value)
{
    unsigned char bytes[4];
    if (!readBytes(bytes, sizeof bytes))
        return false;
    // Assembled as little-endian, whatever the host's byte order.
    value = static_cast<std::int32_t>(std::uint32_t { bytes[0] } | std::uint32_t { bytes[1] } << 8
        | std::uint32_t { bytes[2] } << 16 | std::uint32_t { bytes[3] } << 24);
    return true;
}

bool TakFileInput::readUint8(std::uint8_t& value)
{
    return readBytes(&value, 1);
}

bool TakFileInput::readString(int limit, std::string& value)
{
    if (endReached)
        return false;
    bool fileEnded = false;
    std::int64_t consumed = 0;
    std::string text = readStringField(file, limit, fileEnded, consumed);
    // The position advances by every byte consumed, even when the field fails, so it keeps
    // matching the stream.
    at += consumed;
    if (fileEnded) {
        endReached = true;
        return false;
    }
    value = std::move(text);
    return true;
}

bool TakFileInput::skip(std::int64_t bytes)
{
    if (endReached)
        return false;
    // Skipping exactly to the end of the file is allowed; one byte past it fails.
    if (bytes < 0 || bytes > remaining() || !platform::seekFile(file, at + bytes, SEEK_SET)) {
        endReached = true;
        return false;
    }
    at += bytes;
    return true;
}

bool TakFileInput::seek(std::int64_t to)
{
    // Seeking to fileSize is allowed and leaves nothing to read.
    if (to < 0 || to > fileSize || !platform::seekFile(file, to, SEEK_SET)) {
        endReached = true;
        return false;
    }
    at = to;
    return true;
}
