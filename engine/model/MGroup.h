#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/settings/MGroupSettings.h"
#include "engine/model/MZone.h"
#include "engine/model/MZoneMap.h"

// A group of zones: its persisted settings (first in the object), its name,
// its zones in the order they were added and the key × velocity map through
// which a note chooses among them. Owned by the engine.
class MGroup {
public:
    MGroup();
    ~MGroup();
    MGroup(const MGroup&) = delete;
    MGroup& operator=(const MGroup&) = delete;

    // Loading thread: takes ownership (false for nullptr), recomputes the
    // zone's coefficients and adds it to the cells of its own key × velocity
    // rectangle.
    bool addZone(MZone* zone);
    // After a zone's key or velocity range changed.
    void rebuildZoneMap();
    // Deletes every zone (each stops the voices that may read it).
    void clearZones();
    // After the group's scale, volume or pan fields or the sample rate changed.
    void updateZones();

    // Audio thread, play modes 1 to 3: one zone of the cell or nullptr.
    // No allocation, no lock.
    MZone* pickZone(std::uint8_t note, std::uint8_t velocity);
    // Audio thread, stack mode: each zone of the cell once, then nullptr.
    MZone* nextLayerZone(std::uint8_t note, std::uint8_t velocity);

    MGroupSettings settings;
    std::string name;
    std::vector<std::unique_ptr<MZone>> zones;
    std::int32_t lastPick = 0;    // position in a cell of the last round-robin or random choice, shared by all cells
    std::int32_t layerCursor = 0; // stack mode's walk through a cell
    MZoneMap zoneMap;

    // Membership of the engine's active groups: 0 while inactive, else the
    // activation's place in order. Only MActiveGroups writes it; see there.
    std::uint64_t activationStamp = 0;

private:
    bool inRanges(std::uint8_t note, std::uint8_t velocity) const;
    void addToMap(MZone* zone);
};
