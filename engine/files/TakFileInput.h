#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// The most bytes an instrument file's text fields (names, author, info,
// sample paths) keep; a writer that stores more puts the rest where the next
// field is read.
constexpr int kTakTextLimit = 1024;

// Reads one string field: bytes up to and including a terminating zero, at
// most limit + 1 bytes, of which at most limit are kept. The end of the file
// ends a string as a zero byte would.
std::string readCString(std::FILE* file, int limit);

// Field reads over an instrument file that remember the first short read:
// once the file has ended, every later read fails and leaves its destination
// unchanged, so a truncated file stops the loader at the first field it lacks.
class TakFileInput {
public:
    explicit TakFileInput(std::FILE* file);

    bool readBytes(void* destination, std::size_t size);
    bool readInt32(std::int32_t& value);
    bool readUint8(std::uint8_t& value);
    // A string field (see readCString); false when the file ended inside it.
    bool readString(int limit, std::string& value);
    bool skip(std::int64_t bytes);

    // The position is tracked here, not asked of the stream: other readers of
    // the same stream (embedded zones) move it, and the loader seeks back.
    std::int64_t position() const { return at; }
    bool seek(std::int64_t position);
    std::int64_t size() const { return fileSize; }
    // Bytes between the position and the end of the file.
    std::int64_t remaining() const { return fileSize - at; }
    bool ended() const { return endReached; }
    // Stops further reads, as the end of the file would.
    void end() { endReached = true; }
    std::FILE* stream() const { return file; }

private:
    std::FILE* file;
    std::int64_t fileSize;
    std::int64_t at;
    bool endReached = false;
};
