#pragma once

#include <cstdint>
#include <string>

namespace platform {

// What makes a folder itself, whichever path or link leads to it: the volume
// it lies on and the file system's number for it there. Two paths with equal
// identities name the same folder, so a walk that remembers identities
// visits each real folder once and ends even where links form loops.
struct FolderIdentity {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;

    bool operator==(const FolderIdentity& other) const { return volume == other.volume && index == other.index; }
    bool operator<(const FolderIdentity& other) const
    {
        return volume != other.volume ? volume < other.volume : index < other.index;
    }
};

// The identity of the folder a UTF-8 path names, links followed. False (and
// the identity untouched) when the path names no folder that can be read.
bool folderIdentity(const std::string& path, FolderIdentity& identity);

} // namespace platform
