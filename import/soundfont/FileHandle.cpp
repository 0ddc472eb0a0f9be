/*
 * Opens a regular file by a UTF-8 path, records its size once at open, and serves reads at
 * absolute offsets, checking each against that size before seeking.
 */
#include "import/soundfont/FileHandle.h"

#include <filesystem>

namespace kovwin::importer::soundfont {

bool FileHandle::open(const std::string& utf8Path)
{
    std::error_code error;
    const std::filesystem::path path = std::filesystem::u8path(utf8Path);
    if (!std::filesystem::is_regular_file(path, error))
        return false;
    const auto bytes = std::filesystem::file_size(path, error);
    if (error)
        return false;
    stream_.open(path, std::ios::binary);
    size_ = static_cast<std::int64_t>(bytes);
    return stream_.is_open();
}

bool FileHandle::readAt(std::int64_t offset, void* out, std::size_t count)
{
    // Uses the size taken at open. A zero-byte read exactly at the end is accepted.
    if (offset < 0 || offset > size_ || static_cast<std::int64_t>(count) > size_ - offset)
        return false;
    // clear resets the flags that an earlier short read left; without it, seekg and read would do
    // nothing.
    stream_.clear();
    stream_.seekg(static_cast<std::streamoff>(offset));
    stream_.read(static_cast<char*>(out), static_cast<std::streamsize>(count));
    return stream_.gcount() == static_cast<std::streamsize>(count);
}

} // namespace kovwin::importer::soundfont
