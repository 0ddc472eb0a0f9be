#pragma once

#include <cstdint>
#include <vector>

class MZone;

// A group's key × velocity map: cell (key, velocity) lists, in the order the
// zones were added, every zone whose key and velocity ranges hold that cell.
//
// Cells that list the same zones share one stored list, so the map stays
// small (one 32-bit list id per cell plus the distinct lists) and adding a
// zone only touches the cells of its own rectangle: each list met there is
// replaced by a copy with the new zone appended. Lists that no cell uses any
// more are dropped when they outweigh the live ones.
class MZoneMap {
public:
    static constexpr int kKeys = 128;
    static constexpr int kVelocities = 128;
    static constexpr int kCells = kKeys * kVelocities;

    MZoneMap();

    // Empties every cell.
    void clear();

    // Appends zone to every cell inside the rectangle. Ranges come from
    // files: they are clipped to 0 … 127, and an empty range adds nothing.
    void add(MZone* zone, int keyLow, int keyHigh, int velocityLow, int velocityHigh);

    int count(std::uint8_t key, std::uint8_t velocity) const;
    // The zone at position (0 … count − 1) of the cell; nullptr outside.
    MZone* at(std::uint8_t key, std::uint8_t velocity, int position) const;

    // Number of zone pointers stored, garbage included (for tests and benchmarks).
    std::size_t storedEntries() const { return entries.size(); }

private:
    struct List {
        std::uint32_t offset;
        std::uint32_t length;
    };

    static int cellIndex(std::uint8_t key, std::uint8_t velocity);
    void compact();

    std::vector<std::uint32_t> cellList; // list id per cell; list 0 is the empty list
    std::vector<List> lists;
    std::vector<MZone*> entries;
    std::vector<std::uint32_t> remap;    // scratch for add(): old list id → new list id
};
