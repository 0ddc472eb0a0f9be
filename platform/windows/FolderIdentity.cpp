/*
 * Identifies a folder by its volume serial number and 64-bit file index, following links to the
 * target, so two paths to one folder give equal identities. Empty, NUL-bearing, unconvertible or
 * non-folder paths give false.
 */
#include "platform/FolderIdentity.h"

#include "platform/windows/WideText.h"

#include <windows.h>

namespace platform {

bool folderIdentity(const std::string& path, FolderIdentity& identity)
{
    if (path.empty() || path.find('\0') != std::string::npos)
        return false;
    const std::wstring widePath = widenUtf8(path);
    if (widePath.empty())
        return false;
    // Opening without FILE_FLAG_OPEN_REPARSE_POINT follows symbolic links and
    // junctions to the folder itself; backup semantics lets a folder open.
    HANDLE folder = CreateFileW(widePath.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info {};
    // The handle is closed before the result is checked, so every path past the open releases it.
    const bool read = GetFileInformationByHandle(folder, &info) != 0;
    CloseHandle(folder);
    if (!read || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return false;
    identity.volume = info.dwVolumeSerialNumber;
    // The index comes in two 32-bit halves: high 0x1 and low 0x2 combine to 0x100000002.
    identity.index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
}

} // namespace platform
