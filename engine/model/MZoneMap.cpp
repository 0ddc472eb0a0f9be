/*
 * Indexes a group's zones by key and velocity. Each key keeps, in add order, the zones covering it
 * with their velocity ranges, and a flat table counts the zones over each cell. add clips the
 * rectangle, stores the zone once, appends one entry per covered key and raises each covered
 * cell's count; count reads the table and at walks one key's entries.
 */
#include "engine/model/MZoneMap.h"

#include <algorithm>

MZoneMap::MZoneMap()
{
    clear();
}

void MZoneMap::clear()
{
    zones.clear();
    for (auto& entries : byKey)
        entries.clear();
    cellCounts.assign(kCells, 0);
}

int MZoneMap::cellIndex(std::uint8_t key, std::uint8_t velocity)
{
    // Row-major: key 3 and velocity 5 give 3 * 128 + 5 = 389, and the masks keep any byte's index
    // below kCells.
    return (key & 0x7F) * kVelocities + (velocity & 0x7F);
}

int MZoneMap::count(std::uint8_t key, std::uint8_t velocity) const
{
    if (key >= kKeys || velocity >= kVelocities)
        return 0;
    return static_cast<int>(cellCounts[static_cast<std::size_t>(cellIndex(key, velocity))]);
}

MZone* MZoneMap::at(std::uint8_t key, std::uint8_t velocity, int position) const
{
    if (key >= kKeys || velocity >= kVelocities || position < 0)
        return nullptr;
    const auto wanted = static_cast<std::uint32_t>(position);
    const std::uint32_t cellCount = cellCounts[static_cast<std::size_t>(cellIndex(key, velocity))];
    if (wanted >= cellCount)
        return nullptr;
    const std::vector<Entry>& entries = byKey[key];
    // Every zone of this key holds the velocity: the position is the index.
    if (cellCount == entries.size())
        return zones[entries[wanted].zone];
    // Otherwise the entries are walked in add order, counting only those whose range holds the
    // velocity: with ranges 0–63, 64–127 and 0–127 at velocity 100, position 0 is the second zone
    // and position 1 the third.
    std::uint32_t seen = 0;
    for (const Entry& entry : entries) {
        if (velocity < entry.velocityLow || velocity > entry.velocityHigh)
            continue;
        if (seen == wanted)
            return zones[entry.zone];
        ++seen;
    }
    return nullptr;
}

void MZoneMap::add(MZone* zone, int keyLow, int keyHigh, int velocityLow, int velocityHigh)
{
    keyLow = std::max(keyLow, 0);
    keyHigh = std::min(keyHigh, kKeys - 1);
    velocityLow = std::max(velocityLow, 0);
    velocityHigh = std::min(velocityHigh, kVelocities - 1);
    // After clipping, a range lying wholly outside 0 … 127, such as keys 130 to 140, is empty, and
    // the zone is not stored at all.
    if (keyLow > keyHigh || velocityLow > velocityHigh)
        return;

    const Entry entry{static_cast<std::uint32_t>(zones.size()), static_cast<std::uint8_t>(velocityLow),
                      static_cast<std::uint8_t>(velocityHigh)};
    zones.push_back(zone);
    for (int key = keyLow; key <= keyHigh; ++key) {
        byKey[static_cast<std::size_t>(key)].push_back(entry);
        // A key's 128 counts are contiguous, so the velocity indexes them directly.
        std::uint32_t* cells = &cellCounts[static_cast<std::size_t>(key * kVelocities)];
        for (int velocity = velocityLow; velocity <= velocityHigh; ++velocity)
            ++cells[velocity];
    }
}

std::size_t MZoneMap::storedEntries() const
{
    std::size_t total = 0;
    for (const auto& entries : byKey)
        total += entries.size();
    return total;
}
