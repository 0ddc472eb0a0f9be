#include "platform/FolderIdentity.h"

#include <sys/stat.h>
#include <sys/types.h>

namespace platform {

bool folderIdentity(const std::string& path, FolderIdentity& identity)
{
    if (path.empty() || path.find('\0') != std::string::npos)
        return false;
    // stat, not lstat: a link stands for the folder it leads to.
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    identity.volume = static_cast<std::uint64_t>(info.st_dev);
    identity.index = static_cast<std::uint64_t>(info.st_ino);
    return true;
}

} // namespace platform
