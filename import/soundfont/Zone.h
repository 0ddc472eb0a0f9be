#pragma once

#include "import/soundfont/Generator.h"
#include "import/soundfont/Hydra.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <vector>

// A preset's or instrument's zones as the format orders them: the
// generators each zone sets, its target (instrument or sample) and the
// global zone whose values the others fall back on.
namespace kovwin::importer::soundfont {

struct Range {
    int low = 0, high = 127;
    bool empty() const { return low > high; }
};

struct Zone {
    std::array<std::int16_t, kGeneratorCount> value{};
    std::bitset<kGeneratorCount> set;
    int target = -1; // the instrument or sample it plays; -1 in a global zone

    bool has(Generator g) const { return set.test(static_cast<std::size_t>(g)); }
    std::int16_t operator[](Generator g) const { return value[static_cast<std::size_t>(g)]; }
    Range range(Generator g) const;
};

struct ZoneList {
    bool hasGlobal = false;
    Zone global;
    std::vector<Zone> zones;
    int ignoredZones = 0; // zones without a target that are not the first
};

enum class ZoneLevel { preset, instrument };

// The zones of bags [firstBag, endBag). Generators out of their place (a
// key range not first, a velocity range after another than the key range,
// anything after the target, at preset level those a preset may not set,
// operators unknown) are left out as the format asks.
ZoneList readZones(const Hydra& hydra, ZoneLevel level, int firstBag, int endBag);

// A zone combined with its global zone (at instrument level also the defaults).
std::int16_t instrumentValue(const ZoneList& list, const Zone& zone, Generator g);
// What a preset zone adds to an instrument's value (0 where it says nothing).
std::int16_t presetValue(const ZoneList& list, const Zone& zone, Generator g);
// A zone's key or velocity range, falling back on its global zone's.
Range zoneRange(const ZoneList& list, const Zone& zone, Generator g);

Range intersect(Range a, Range b);

} // namespace kovwin::importer::soundfont
