#include "engine/model/MZoneMap.h"

#include <algorithm>

namespace {

constexpr std::uint32_t kUnmapped = 0xFFFFFFFFu;

} // namespace

MZoneMap::MZoneMap()
{
    clear();
}

void MZoneMap::clear()
{
    cellList.assign(kCells, 0);
    lists.assign(1, List{0, 0});
    entries.clear();
    remap.clear();
}

int MZoneMap::cellIndex(std::uint8_t key, std::uint8_t velocity)
{
    return (key & 0x7F) * kVelocities + (velocity & 0x7F);
}

int MZoneMap::count(std::uint8_t key, std::uint8_t velocity) const
{
    if (key >= kKeys || velocity >= kVelocities)
        return 0;
    return static_cast<int>(lists[cellList[cellIndex(key, velocity)]].length);
}

MZone* MZoneMap::at(std::uint8_t key, std::uint8_t velocity, int position) const
{
    if (key >= kKeys || velocity >= kVelocities || position < 0)
        return nullptr;
    const List& list = lists[cellList[cellIndex(key, velocity)]];
    if (static_cast<std::uint32_t>(position) >= list.length)
        return nullptr;
    return entries[list.offset + static_cast<std::uint32_t>(position)];
}

void MZoneMap::add(MZone* zone, int keyLow, int keyHigh, int velocityLow, int velocityHigh)
{
    keyLow = std::max(keyLow, 0);
    keyHigh = std::min(keyHigh, kKeys - 1);
    velocityLow = std::max(velocityLow, 0);
    velocityHigh = std::min(velocityHigh, kVelocities - 1);
    if (keyLow > keyHigh || velocityLow > velocityHigh)
        return;

    remap.assign(lists.size(), kUnmapped);
    for (int key = keyLow; key <= keyHigh; ++key) {
        for (int velocity = velocityLow; velocity <= velocityHigh; ++velocity) {
            std::uint32_t& cell = cellList[static_cast<std::size_t>(key * kVelocities + velocity)];
            if (remap[cell] == kUnmapped) {
                const List old = lists[cell];
                const List fresh{static_cast<std::uint32_t>(entries.size()), old.length + 1};
                const std::size_t needed = entries.size() + old.length + 1;
                if (entries.capacity() < needed) // keep push_back's source valid, grow geometrically
                    entries.reserve(std::max(needed, 2 * entries.capacity()));
                for (std::uint32_t i = 0; i < old.length; ++i)
                    entries.push_back(entries[old.offset + i]);
                entries.push_back(zone);
                remap[cell] = static_cast<std::uint32_t>(lists.size());
                lists.push_back(fresh);
            }
            cell = remap[cell];
        }
    }
    compact();
}

void MZoneMap::compact()
{
    // Count what the cells still use; keep the map when garbage is small.
    std::vector<std::uint32_t> used(lists.size(), 0);
    for (std::uint32_t id : cellList)
        used[id] = 1;
    std::size_t liveEntries = 0;
    for (std::size_t id = 0; id < lists.size(); ++id)
        if (used[id])
            liveEntries += lists[id].length;
    if (entries.size() <= 2 * liveEntries + 1024)
        return;

    std::vector<List> keptLists(1, List{0, 0});
    std::vector<MZone*> keptEntries;
    keptEntries.reserve(liveEntries);
    std::vector<std::uint32_t> newId(lists.size(), 0);
    for (std::size_t id = 1; id < lists.size(); ++id) {
        if (!used[id])
            continue;
        const List& list = lists[id];
        newId[id] = static_cast<std::uint32_t>(keptLists.size());
        keptLists.push_back(List{static_cast<std::uint32_t>(keptEntries.size()), list.length});
        keptEntries.insert(keptEntries.end(), entries.begin() + list.offset,
                           entries.begin() + list.offset + list.length);
    }
    for (std::uint32_t& id : cellList)
        id = newId[id];
    lists.swap(keptLists);
    entries.swap(keptEntries);
}
