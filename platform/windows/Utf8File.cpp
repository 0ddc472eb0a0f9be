/*
 * Opens files by UTF-8 path through the wide-character runtime, converting path and mode to UTF-16
 * and refusing anything but a regular file, and gives 64-bit seek, tell and size; null streams
 * give false or -1.
 */
#include "platform/Utf8File.h"

#include "platform/windows/WideText.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdio>

namespace platform {

std::FILE* openUtf8File(const std::string& path, const char* mode)
{
    if (path.empty() || mode == nullptr)
        return nullptr;
    // Names with embedded NULs would name a different file than the caller meant.
    if (path.find('\0') != std::string::npos)
        return nullptr;
    const std::wstring widePath = widenUtf8(path);
    const std::wstring wideMode = widenUtf8(mode);
    // An empty conversion means invalid UTF-8, so the open is refused rather than tried with an
    // empty name.
    if (widePath.empty() || wideMode.empty())
        return nullptr;
    std::FILE* file = _wfopen(widePath.c_str(), wideMode.c_str());
    if (file == nullptr)
        return nullptr;
    struct _stat64 info {};
    // A folder or device that opened is closed and refused.
    if (_fstat64(_fileno(file), &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

bool seekFile(std::FILE* file, std::int64_t offset, int whence)
{
    return file != nullptr && _fseeki64(file, offset, whence) == 0;
}

std::int64_t tellFile(std::FILE* file)
{
    return file == nullptr ? -1 : static_cast<std::int64_t>(_ftelli64(file));
}

std::int64_t fileSize(std::FILE* file)
{
    struct _stat64 info {};
    if (file == nullptr || _fstat64(_fileno(file), &info) != 0)
        return -1;
    return static_cast<std::int64_t>(info.st_size);
}

} // namespace platform
