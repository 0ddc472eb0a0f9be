#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/MGroupSettings.h"
#include "engine/MZone.h"

// A group of zones: its persisted settings (first in the object), its name
// and its zones. Owned by the engine.
class MGroup {
public:
    MGroup();
    ~MGroup();
    MGroup(const MGroup&) = delete;
    MGroup& operator=(const MGroup&) = delete;

    // Deletes every zone (each stops the voices that may read it).
    void clearZones();

    MGroupSettings settings;
    std::string name;
    std::vector<std::unique_ptr<MZone>> zones;
    std::int32_t lastPick = 0;
    std::int32_t layerCursor = 0;

    // Membership of the engine's active groups: 0 while inactive, else the
    // activation's place in order. Only MActiveGroups writes it; see there.
    std::atomic<std::uint64_t> activationStamp{0};
};
