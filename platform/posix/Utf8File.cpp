/*
 * Opens files by UTF-8 path, refusing anything that is not a regular file, and offers 64-bit seek,
 * tell and size on the stream; each gives false or -1 for a null stream.
 */
#include "platform/Utf8File.h"

#include <sys/stat.h>
#include <sys/types.h>

namespace platform {

std::FILE* openUtf8File(const std::string& path, const char* mode)
{
    if (path.empty() || mode == nullptr)
        return nullptr;
    // Names with embedded NULs would name a different file than the caller meant.
    if (path.find('\0') != std::string::npos)
        return nullptr;
    std::FILE* file = std::fopen(path.c_str(), mode);
    if (file == nullptr)
        return nullptr;
    struct stat info {};
    // A folder or device that fopen opened is closed and refused, so callers only get regular
    // files.
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

bool seekFile(std::FILE* file, std::int64_t offset, int whence)
{
    return file != nullptr && fseeko(file, static_cast<off_t>(offset), whence) == 0;
}

std::int64_t tellFile(std::FILE* file)
{
    return file == nullptr ? -1 : static_cast<std::int64_t>(ftello(file));
}

std::int64_t fileSize(std::FILE* file)
{
    struct stat info {};
    if (file == nullptr || fstat(fileno(file), &info) != 0)
        return -1;
    return static_cast<std::int64_t>(info.st_size);
}

} // namespace platform
