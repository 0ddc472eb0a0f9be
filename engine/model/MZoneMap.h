#pragma once

#include <array>
#include <cstdint>
#include <vector>

class MZone;

// A group's key × velocity map: cell (key, velocity) lists, in the order the
// zones were added, every zone whose key and velocity ranges hold that cell.
//
// Each key keeps the zones that cover it, in order, with their velocity
// ranges; a cell's list is the entries of its key whose range holds its
// velocity. Adding a zone appends one entry per key it covers and raises the
// counts of the cells it covers, so the cost follows the zone's own
// rectangle, never the size of the map (stored per-cell lists would make a
// map with many distinct cells copy them all for every wide zone).
class MZoneMap {
public:
    static constexpr int kKeys = 128;
    static constexpr int kVelocities = 128;
    static constexpr int kCells = kKeys * kVelocities;

    MZoneMap();

    // Loading thread: empties every cell.
    void clear();

    // Loading thread: appends zone to every cell inside the rectangle. Ranges
    // come from files: they are clipped to 0 … 127, and an empty range adds
    // nothing.
    void add(MZone* zone, int keyLow, int keyHigh, int velocityLow, int velocityHigh);

    // Audio thread (and any reader while no load runs): no allocation.
    int count(std::uint8_t key, std::uint8_t velocity) const;
    // The zone at position (0 … count − 1) of the cell; nullptr outside.
    MZone* at(std::uint8_t key, std::uint8_t velocity, int position) const;

    // Number of key entries stored (for tests and benchmarks).
    std::size_t storedEntries() const;

private:
    struct Entry {
        std::uint32_t zone; // index into zones
        std::uint8_t velocityLow;
        std::uint8_t velocityHigh;
    };

    static int cellIndex(std::uint8_t key, std::uint8_t velocity);

    std::vector<MZone*> zones;
    std::array<std::vector<Entry>, kKeys> byKey;
    std::vector<std::uint32_t> cellCounts;
};
