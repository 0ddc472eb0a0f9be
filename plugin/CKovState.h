#pragma once

#include "engine/settings/MGroupSettings.h"
#include "engine/settings/MInstrumentSettings.h"

#include <juce_core/juce_core.h>

#include <vector>

// The plug-in state a host saves with its project: the loaded instrument's
// path (UTF-8 and a NUL), then the state block: the 592-byte settings block,
// int32 N groups, int32 current group (-1 for none) and N 580-byte group
// records, little-endian, no magic, no version. Blobs come from the host and
// are read as hostile: nothing beyond the given size, counts checked before
// they are used.
class CKovState {
public:
    // The path with its NUL; longer paths are cut at a character boundary.
    static constexpr int kMaxPathBytes = 4096;
    static constexpr std::int64_t kSettingsBytes = sizeof(MInstrumentSettings);
    static constexpr std::int64_t kGroupsOffset = kSettingsBytes + 2 * sizeof(std::int32_t);
    static constexpr std::int64_t kGroupBytes = sizeof(MGroupSettings);

    // Any thread. Appends one state.
    static void write(juce::MemoryBlock& destination, const juce::String& path, const MInstrumentSettings& settings,
                      const std::vector<MGroupSettings>& groups, int currentGroup);

    // Any thread. The path is the UTF-8 text before the first NUL (all the
    // bytes when there is none; empty for invalid UTF-8 or size <= 0) and
    // the block is what follows the NUL (the whole data when there is none).
    struct Parts {
        juce::String path;
        juce::MemoryBlock block;
    };
    static Parts split(const void* data, int size);

    // Any thread. What a state block holds: the settings from 592 bytes on,
    // the group records (and the current group) only when the block holds
    // all N of them for a count N that is not negative.
    struct Contents {
        bool hasSettings = false;
        MInstrumentSettings settings {};
        bool hasGroups = false;
        std::vector<MGroupSettings> groups;
        int currentGroup = -1;
    };
    static Contents readWhole(const juce::MemoryBlock& block);
};
