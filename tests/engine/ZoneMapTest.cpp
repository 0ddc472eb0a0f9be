/*
 * Checks MZoneMap, which answers for each key/velocity cell (0..127 each) how many zones hold it
 * and which zone sits at a given index. Zones are added with rectangles whose bounds may lie
 * outside 0..127 or be inverted. expectMapMatchesDefinition recomputes every one of the 16384
 * cells by brute force and compares count() and at() against it. Other tests check that clear()
 * empties every cell. They also check that storedEntries() grows with zones times covered keys,
 * not with zones times cells.
 */
#include "engine/model/MZoneMap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

// Bounds are inclusive. A bound may lie outside 0..127, and low may exceed high; an inverted axis
// contains no cell at all.
struct Rectangle {
    int keyLow, keyHigh, velocityLow, velocityHigh;
};

// Zones are only compared by address here.
MZone* fakeZone(std::size_t index)
{
    // Each index gives a distinct non-null address, 16 apart, that is never dereferenced, so
    // equality alone shows which zone a cell returned.
    return reinterpret_cast<MZone*>(static_cast<std::uintptr_t>(0x1000 + 16 * index));
}

// The map by its definition: every cell lists, in zone order, the zones whose
// clipped rectangle holds it.
void expectMapMatchesDefinition(const MZoneMap& map, const std::vector<Rectangle>& rectangles)
{
    // Only 0..127 is visited, so a bound like -20 or 150 is clipped here simply by never being
    // reached.
    for (int key = 0; key < 128; ++key) {
        for (int velocity = 0; velocity < 128; ++velocity) {
            std::vector<MZone*> expected;
            for (std::size_t z = 0; z < rectangles.size(); ++z) {
                const Rectangle& r = rectangles[z];
                // An inverted range fails one of these comparisons for every cell, so it
                // contributes nothing.
                if (key >= r.keyLow && key <= r.keyHigh && velocity >= r.velocityLow && velocity <= r.velocityHigh)
                    expected.push_back(fakeZone(z));
            }
            const auto k = static_cast<std::uint8_t>(key);
            const auto v = static_cast<std::uint8_t>(velocity);
            // ASSERT ends the check at the first wrong cell instead of reporting thousands.
            ASSERT_EQ(map.count(k, v), static_cast<int>(expected.size())) << "cell " << key << "/" << velocity;
            for (std::size_t i = 0; i < expected.size(); ++i)
                ASSERT_EQ(map.at(k, v, static_cast<int>(i)), expected[i]) << "cell " << key << "/" << velocity;
            // One past the last listed zone must give nullptr; for an empty cell this means index
            // 0 is already null.
            ASSERT_EQ(map.at(k, v, static_cast<int>(expected.size())), nullptr);
        }
    }
}

} // namespace

TEST(ZoneMap, NewMapHasEmptyCells)
{
    MZoneMap map;
    EXPECT_EQ(map.count(0, 0), 0);
    EXPECT_EQ(map.count(127, 127), 0);
    EXPECT_EQ(map.at(60, 100, 0), nullptr);
}

TEST(ZoneMap, IncrementalAddsGiveTheSameCellsAsTheDefinitionForRandomRectangles)
{
    // The fixed seed 7 draws the same rectangles on every run, so a failing cell reproduces.
    std::mt19937 random(7);
    // The range -20..150 straddles both ends of 0..127, so add() gets bounds it must clip.
    std::uniform_int_distribution<int> value(-20, 150); // includes hostile file values
    std::vector<Rectangle> rectangles;
    MZoneMap map;
    for (std::size_t z = 0; z < 60; ++z) {
        Rectangle r{value(random), value(random), value(random), value(random)};
        // Only z = 0, 3, 6, … are forced into order; the others keep the drawn order on each axis.
        if (z % 3 == 0) { // mostly ordered ranges, some inverted ones
            if (r.keyLow > r.keyHigh) std::swap(r.keyLow, r.keyHigh);
            if (r.velocityLow > r.velocityHigh) std::swap(r.velocityLow, r.velocityHigh);
        }
        rectangles.push_back(r);
        // add() gets the raw, unclipped and possibly inverted bounds.
        map.add(fakeZone(z), r.keyLow, r.keyHigh, r.velocityLow, r.velocityHigh);
    }
    expectMapMatchesDefinition(map, rectangles);
}

TEST(ZoneMap, OverlappingLayersKeepZoneOrderAndClearEmptiesEveryCell)
{
    // Zones 0 and 3 cover everything, zone 1 is key 60 at velocities 0..63, zone 2 is keys 60..72
    // at 64..127, and zone 4 lies wholly above key 127, so it holds no cell.
    const std::vector<Rectangle> rectangles = {
        {0, 127, 0, 127}, {60, 60, 0, 63}, {60, 72, 64, 127}, {0, 127, 0, 127}, {200, 300, 0, 127},
    };
    MZoneMap map;
    for (std::size_t z = 0; z < rectangles.size(); ++z)
        map.add(fakeZone(z), rectangles[z].keyLow, rectangles[z].keyHigh, rectangles[z].velocityLow,
                rectangles[z].velocityHigh);
    expectMapMatchesDefinition(map, rectangles);
    // Cell 60/10 holds zones 0, 1 and 3 in add order, so index 1 is zone 1.
    EXPECT_EQ(map.at(60, 10, 1), fakeZone(1));

    map.clear();
    // An empty list means every cell must have count 0 and a null first entry.
    expectMapMatchesDefinition(map, {});
}

TEST(ZoneMap, ManyOneKeyZonesStayCompact)
{
    // A thousand zones of one key each in eight velocity layers: the stored
    // lists grow with the zones, not with zones × cells.
    MZoneMap map;
    // z % 125 gives keys 0..124 and z / 125 gives layers 0..7, each 16 velocities wide; layer 1 is
    // velocities 16..31.
    for (std::size_t z = 0; z < 1000; ++z) {
        const int key = static_cast<int>(z % 125);
        const int layer = static_cast<int>(z / 125);
        map.add(fakeZone(z), key, key, layer * 16, layer * 16 + 15);
    }
    // Copying each zone into all of its 16 cells would store 16000 entries; the bound allows at
    // most 4 per zone.
    EXPECT_LE(map.storedEntries(), 4000u);
    // Key 3 at velocity 20 falls only in layer 1.
    EXPECT_EQ(map.count(3, 20), 1);
    // Key 3 in layer 1 is z = 125 × 1 + 3 = 128.
    EXPECT_EQ(map.at(3, 20, 0), fakeZone(128));
}

TEST(ZoneMap, StripedLayoutMatchesTheDefinitionAndStoresOneEntryPerCoveredKey)
{
    // One-key zones, then one-velocity zones, then full-range zones: every
    // cell holds a different set, yet each zone stores one entry per key it
    // covers, however many zones came before.
    std::vector<Rectangle> rectangles;
    // This builds 128 one-key zones, then 128 one-velocity zones, then 12 full-range zones.
    for (int key = 0; key < 128; ++key)
        rectangles.push_back({key, key, 0, 127});
    for (int velocity = 0; velocity < 128; ++velocity)
        rectangles.push_back({0, 127, velocity, velocity});
    for (int i = 0; i < 12; ++i)
        rectangles.push_back({0, 127, 0, 127});
    MZoneMap map;
    for (std::size_t z = 0; z < rectangles.size(); ++z)
        map.add(fakeZone(z), rectangles[z].keyLow, rectangles[z].keyHigh, rectangles[z].velocityLow,
                rectangles[z].velocityHigh);
    expectMapMatchesDefinition(map, rectangles);
    // One entry per covered key: 128 for the one-key zones, 128 × 128 for the one-velocity zones
    // and 12 × 128 for the full-range zones, 18048 in all.
    EXPECT_EQ(map.storedEntries(), 128u * (1u + 128u + 12u));
}

TEST(ZoneMap, ThousandsOfFullRangeZonesOnAStripedMapStayLinear)
{
    MZoneMap map;
    std::size_t z = 0;
    for (int key = 0; key < 128; ++key)
        map.add(fakeZone(z++), key, key, 0, 127);
    for (int velocity = 0; velocity < 128; ++velocity)
        map.add(fakeZone(z++), 0, 127, velocity, velocity);
    // The count is large enough that storage growing with zones times cells, rather than zones
    // times keys, would show clearly in the totals below.
    constexpr int kFullRange = 2000;
    for (int i = 0; i < kFullRange; ++i)
        map.add(fakeZone(z++), 0, 127, 0, 127);
    // 128 × (1 + 128 + 2000) = 272512 entries.
    EXPECT_EQ(map.storedEntries(), 128u * (1u + 128u + kFullRange));
    // Cell 60/100 holds its one-key zone, its one-velocity zone and all 2000 full-range zones.
    EXPECT_EQ(map.count(60, 100), 2 + kFullRange);
    // The key-60 zone was added first among those holding the cell.
    EXPECT_EQ(map.at(60, 100, 0), fakeZone(60));
    // The velocity zones start at index 128, so velocity 100 is zone 228.
    EXPECT_EQ(map.at(60, 100, 1), fakeZone(128 + 100));
    // z ends at 128 + 128 + 2000 = 2256, so the last full-range zone is 2255.
    EXPECT_EQ(map.at(60, 100, 1 + kFullRange), fakeZone(z - 1));
    EXPECT_EQ(map.at(60, 100, 2 + kFullRange), nullptr);
}
