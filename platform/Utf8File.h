#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace platform {

// Opens a file named by a UTF-8 path with C stdio and 64-bit positions.
// Only regular files open: a folder or device gives nullptr, as does any
// failure. The caller closes the stream with fclose.
std::FILE* openUtf8File(const std::string& path, const char* mode);

// 64-bit positions on an open stream; seek returns false on failure, tell
// returns -1.
bool seekFile(std::FILE* file, std::int64_t offset, int whence);
std::int64_t tellFile(std::FILE* file);
// The size in bytes of an open stream, or -1.
std::int64_t fileSize(std::FILE* file);

} // namespace platform
