#include "engine/model/MZoneMap.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

MZone* fakeZone(int index)
{
    return reinterpret_cast<MZone*>(static_cast<std::uintptr_t>(0x1000 + 16 * index));
}

// Building one group's map zone by zone, as a load does: a thousand zones of
// one key each over eight velocity layers.
void BM_ZoneMapAddThousandZones(benchmark::State& state)
{
    for (auto _ : state) {
        MZoneMap map;
        for (int z = 0; z < 1000; ++z) {
            const int key = z % 125;
            const int layer = z / 125;
            map.add(fakeZone(z), key, key, layer * 16, layer * 16 + 15);
        }
        benchmark::DoNotOptimize(map.count(60, 100));
    }
}
BENCHMARK(BM_ZoneMapAddThousandZones)->Unit(benchmark::kMillisecond);

// The worst case for the lists: every zone covers the whole keyboard.
void BM_ZoneMapAddThousandFullRangeZones(benchmark::State& state)
{
    for (auto _ : state) {
        MZoneMap map;
        for (int z = 0; z < 1000; ++z)
            map.add(fakeZone(z), 0, 127, 0, 127);
        benchmark::DoNotOptimize(map.count(60, 100));
    }
}
BENCHMARK(BM_ZoneMapAddThousandFullRangeZones)->Unit(benchmark::kMillisecond);

// The striped layout: 128 one-key zones, 128 one-velocity zones, then N
// full-range zones. Every cell holds a different set of zones.
void BM_ZoneMapAddStripedLayout(benchmark::State& state)
{
    const int fullRange = static_cast<int>(state.range(0));
    for (auto _ : state) {
        MZoneMap map;
        int z = 0;
        for (int key = 0; key < 128; ++key)
            map.add(fakeZone(z++), key, key, 0, 127);
        for (int velocity = 0; velocity < 128; ++velocity)
            map.add(fakeZone(z++), 0, 127, velocity, velocity);
        for (int i = 0; i < fullRange; ++i)
            map.add(fakeZone(z++), 0, 127, 0, 127);
        benchmark::DoNotOptimize(map.at(60, 100, fullRange));
        state.counters["storedEntries"] = static_cast<double>(map.storedEntries());
    }
}
BENCHMARK(BM_ZoneMapAddStripedLayout)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace
