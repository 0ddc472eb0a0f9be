/*
 * A group owns its zones and indexes each one in zoneMap by its key and velocity rectangle.
 * pickZone and nextLayerZone first test the group's own ranges and then choose among the zones of
 * the note's cell. The choice depends on the play mode, which keeps lastPick or layerCursor
 * between calls.
 */
#include "engine/model/MGroup.h"

#include "platform/Random.h"

MGroup::MGroup()
    : settings(MGroupSettings::defaults())
{
}

MGroup::~MGroup()
{
    clearZones();
}

bool MGroup::addZone(MZone* zone)
{
    if (zone == nullptr)
        return false;
    zones.emplace_back(zone);
    // The back-pointer is set before updateCoefficients, so the zone's computation can reach this
    // group.
    zone->group = this;
    zone->updateCoefficients();
    addToMap(zone);
    return true;
}

void MGroup::addToMap(MZone* zone)
{
    const MZoneSettings& s = zone->settings;
    zoneMap.add(zone, s.keyLow, s.keyHigh, s.velocityLow, s.velocityHigh);
}

void MGroup::rebuildZoneMap()
{
    zoneMap.clear();
    for (auto& zone : zones)
        addToMap(zone.get());
}

void MGroup::clearZones()
{
    // One at a time, in order: each zone's destructor stops the voices first.
    for (auto& zone : zones)
        zone.reset();
    zones.clear();
    zoneMap.clear();
}

void MGroup::updateZones()
{
    for (auto& zone : zones)
        zone->updateCoefficients();
}

bool MGroup::inRanges(std::uint8_t note, std::uint8_t velocity) const
{
    return note >= settings.keyLow && note <= settings.keyHigh
        && velocity >= settings.velocityLow && velocity <= settings.velocityHigh;
}

MZone* MGroup::pickZone(std::uint8_t note, std::uint8_t velocity)
{
    if (!inRanges(note, velocity))
        return nullptr;
    const int count = zoneMap.count(note, velocity);
    if (count == 0)
        return nullptr;

    const std::int32_t playMode = settings.playMode;
    int pick;
    // For codes below random robin the pick cycles: lastPick 5 in a 3-zone cell gives 6 % 3 = 0.
    // The 64-bit sum keeps lastPick + 1 from overflowing.
    if (playMode < codeOf(PlayMode::randomRobin)) {
        // lastPick is shared by every cell and may come from a larger one.
        pick = static_cast<int>((static_cast<std::int64_t>(lastPick) + 1) % count);
        if (pick < 0)
            pick += count;
    } else {
        pick = platform::nextRandom() % count;
    }
    // Random robin with at least two zones steps past a repeat: lastPick 1 drawn again in a 3-zone
    // cell becomes 2.
    if (codeIs(playMode, PlayMode::randomRobin) && count >= 2) {
        while (pick == lastPick)
            pick = (pick + 1) % count;
    }
    lastPick = pick;
    return zoneMap.at(note, velocity, pick);
}

MZone* MGroup::nextLayerZone(std::uint8_t note, std::uint8_t velocity)
{
    // Each call returns the next zone of the cell. When the cell is exhausted or the note is out
    // of range, the cursor resets to 0 for the next note.
    if (inRanges(note, velocity) && layerCursor >= 0 && layerCursor < zoneMap.count(note, velocity))
        return zoneMap.at(note, velocity, layerCursor++);
    layerCursor = 0;
    return nullptr;
}
