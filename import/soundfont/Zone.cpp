/*
 * Turns the bag and generator records of a parsed hydra into zone lists, then answers
 * per-generator lookups on them. readZones builds each ZoneList once. instrumentValue, presetValue
 * and zoneRange then resolve a generator by looking first at the zone, then at the list's global
 * zone, then at a fallback that differs by level: the format default for instruments, 0 for preset
 * additions, and the full 0 to 127 range for ranges.
 */
#include "import/soundfont/Zone.h"

#include <algorithm>

namespace kovwin::importer::soundfont {

Range Zone::range(Generator g) const
{
    // The cast to unsigned keeps the shift from dragging in a sign bit. The low byte is the lower
    // bound and the high byte the upper, so 0x5C24 gives 36 to 92.
    const auto raw = static_cast<std::uint16_t>(value[static_cast<std::size_t>(g)]);
    return {raw & 0xFF, raw >> 8};
}

ZoneList readZones(const Hydra& hydra, ZoneLevel level, int firstBag, int endBag)
{
    const bool preset = level == ZoneLevel::preset;
    const auto& bags = preset ? hydra.presetBags : hydra.instrumentBags;
    const auto& generators = preset ? hydra.presetGenerators : hydra.instrumentGenerators;
    const auto target = static_cast<std::uint16_t>(preset ? Generator::instrument : Generator::sampleID);

    ZoneList list;
    // Reading bag + 1 needs one more bag record after endBag - 1.
    for (int bag = firstBag; bag < endBag; ++bag) {
        // checkHydra made every bag's generator range lie inside the list.
        const int begin = bags[static_cast<std::size_t>(bag)].firstGenerator;
        const int end = bags[static_cast<std::size_t>(bag) + 1].firstGenerator;
        Zone zone;
        for (int at = begin; at < end; ++at) {
            const GeneratorRecord& record = generators[static_cast<std::size_t>(at)];
            const int position = at - begin;
            // The target ends the zone: generators listed after it are never read.
            if (record.op == target) {
                zone.target = record.amount;
                break;
            }
            if (record.op == static_cast<std::uint16_t>(Generator::keyRange) && position != 0)
                continue;
            if (record.op == static_cast<std::uint16_t>(Generator::velRange) && position != 0
                && !(position == 1 && generators[static_cast<std::size_t>(begin)].op == static_cast<std::uint16_t>(Generator::keyRange)))
                continue;
            if (generatorName(record.op) == nullptr || record.op == static_cast<std::uint16_t>(Generator::instrument)
                || record.op == static_cast<std::uint16_t>(Generator::sampleID))
                continue;
            if (preset && !allowedInPreset(record.op))
                continue;
            // A generator repeated in one zone keeps its last value.
            zone.value[record.op] = static_cast<std::int16_t>(record.amount);
            zone.set.set(record.op);
        }
        // Only the first bag may become the global zone; later zones without a target are counted
        // and dropped.
        if (zone.target >= 0)
            list.zones.push_back(zone);
        else if (bag == firstBag) {
            list.global = zone;
            list.hasGlobal = true;
        } else
            ++list.ignoredZones;
    }
    return list;
}

std::int16_t instrumentValue(const ZoneList& list, const Zone& zone, Generator g)
{
    if (zone.has(g))
        return zone[g];
    if (list.hasGlobal && list.global.has(g))
        return list.global[g];
    return generatorDefault(static_cast<int>(g));
}

std::int16_t presetValue(const ZoneList& list, const Zone& zone, Generator g)
{
    if (zone.has(g))
        return zone[g];
    if (list.hasGlobal && list.global.has(g))
        return list.global[g];
    return 0;
}

Range zoneRange(const ZoneList& list, const Zone& zone, Generator g)
{
    if (zone.has(g))
        return zone.range(g);
    if (list.hasGlobal && list.global.has(g))
        return list.global.range(g);
    return {};
}

Range intersect(Range a, Range b) { return {std::max(a.low, b.low), std::min(a.high, b.high)}; }

} // namespace kovwin::importer::soundfont
