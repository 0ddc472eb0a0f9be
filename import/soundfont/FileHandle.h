#pragma once

#include <cstdint>
#include <fstream>
#include <string>

// A file read at given offsets. The path is UTF-8 on every system.
namespace kovwin::importer::soundfont {

class FileHandle {
public:
    bool open(const std::string& utf8Path);
    std::int64_t size() const { return size_; }
    // Exactly count bytes at offset, or false.
    bool readAt(std::int64_t offset, void* out, std::size_t count);

private:
    std::ifstream stream_;
    std::int64_t size_ = 0;
};

} // namespace kovwin::importer::soundfont
