/*
 * Saves and restores the plug-in state that a host keeps. write appends the path, the settings
 * struct as raw bytes, two int32 values and the group records as raw bytes. To read it back, split
 * is called on the host's blob and readWhole on the block that split returns. Because the structs
 * are copied byte for byte, the saved layout is the structs' layout in memory.
 */
#include "plugin/CKovState.h"

#include <cstring>

void CKovState::write(juce::MemoryBlock& destination, const juce::String& path, const MInstrumentSettings& settings,
                      const std::vector<MGroupSettings>& groups, int currentGroup)
{
    char pathBytes[kMaxPathBytes] = {};
    // copyToUTF8 writes at most kMaxPathBytes bytes, and the count it returns includes the
    // terminating NUL.
    const auto pathLength = path.copyToUTF8(pathBytes, kMaxPathBytes);
    // The NUL is appended too, so split can find where the path ends.
    destination.append(pathBytes, pathLength);
    destination.append(&settings, sizeof settings);
    // Fixed 32-bit widths keep the layout the same whatever the sizes of size_t and int.
    const auto count = static_cast<std::int32_t>(groups.size());
    const auto current = static_cast<std::int32_t>(currentGroup);
    destination.append(&count, sizeof count);
    destination.append(&current, sizeof current);
    if (!groups.empty())
        destination.append(groups.data(), groups.size() * sizeof(MGroupSettings));
}

CKovState::Parts CKovState::split(const void* data, int size)
{
    Parts parts;
    if (data == nullptr || size <= 0)
        return parts;
    const auto* bytes = static_cast<const char*>(data);
    // The search for the NUL stops at size, so no byte beyond the blob is read.
    const auto* nul = static_cast<const char*>(std::memchr(bytes, 0, static_cast<std::size_t>(size)));
    // For example, with "ab\0XYZ" and size 6, pathBytes is 2 and blockStart is 3, so the block
    // holds the 3 bytes "XYZ".
    const int pathBytes = nul != nullptr ? static_cast<int>(nul - bytes) : size;
    const int blockStart = nul != nullptr ? pathBytes + 1 : 0;
    // Invalid UTF-8 leaves the path empty, but the block is still copied.
    if (juce::CharPointer_UTF8::isValidString(bytes, pathBytes))
        parts.path = juce::String::fromUTF8(bytes, pathBytes);
    parts.block.append(bytes + blockStart, static_cast<std::size_t>(size - blockStart));
    return parts;
}

CKovState::Contents CKovState::readWhole(const juce::MemoryBlock& block)
{
    Contents contents;
    const auto size = static_cast<std::int64_t>(block.getSize());
    if (size < kSettingsBytes)
        return contents;
    const auto* bytes = static_cast<const char*>(block.getData());
    std::memcpy(&contents.settings, bytes, sizeof contents.settings);
    contents.hasSettings = true;
    // A block that holds the settings but not the two counts returns the settings alone.
    if (size < kGroupsOffset)
        return contents;

    std::int32_t count = 0;
    std::int32_t current = -1;
    std::memcpy(&count, bytes + kSettingsBytes, sizeof count);
    std::memcpy(&current, bytes + kSettingsBytes + sizeof count, sizeof current);
    // The count is checked before it sizes anything; the length in 64 bits.
    if (count < 0 || size < kGroupsOffset + kGroupBytes * static_cast<std::int64_t>(count))
        return contents;
    contents.groups.resize(static_cast<std::size_t>(count));
    if (count > 0)
        std::memcpy(contents.groups.data(), bytes + kGroupsOffset, static_cast<std::size_t>(count) * sizeof(MGroupSettings));
    contents.hasGroups = true;
    contents.currentGroup = current;
    return contents;
}
