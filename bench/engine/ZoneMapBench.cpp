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

} // namespace
