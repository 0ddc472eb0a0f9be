// Loading a 1,000-zone instrument from the page cache, WAV-referencing and
// embedded, against a plain sequential read of the same embedded file.
#include "engine/MInstrument.h"
#include "support/InstrumentFixtures.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

using namespace kovwin;

namespace {

constexpr int kGroups = 10;
constexpr int kZonesPerGroup = 100;
// A quarter second of stereo 16-bit audio per zone: about 44 MB of samples.
constexpr std::int64_t kFramesPerZone = 11025;

struct ThousandZones {
    test::ScratchFolder folder { "bench-load" };
    std::string wavInstrument;
    std::string embeddedInstrument;

    ThousandZones()
    {
        writer::SampleFormat memory;
        memory.streaming = false;
        wavInstrument = test::writeInstrumentFile(folder, "wav.tak",
            test::rampInstrument(folder, false, kGroups, kZonesPerGroup, kFramesPerZone, 2, memory));
        embeddedInstrument = test::writeInstrumentFile(folder, "embedded.tak",
            test::rampInstrument(folder, true, kGroups, kZonesPerGroup, kFramesPerZone, 2, memory));
    }
};

ThousandZones& files()
{
    static ThousandZones instance;
    return instance;
}

std::int64_t fileBytes(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fclose(file);
    return size;
}

void loadInstrument(benchmark::State& state, const std::string& path)
{
    MInstrument instrument;
    instrument.loadFromFile(path); // warms the page cache
    for (auto _ : state) {
        if (!instrument.loadFromFile(path))
            state.SkipWithError("load failed");
    }
    state.SetBytesProcessed(state.iterations() * fileBytes(path));
}

void BM_LoadThousandZonesWav(benchmark::State& state)
{
    loadInstrument(state, files().wavInstrument);
}
BENCHMARK(BM_LoadThousandZonesWav)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadThousandZonesEmbedded(benchmark::State& state)
{
    loadInstrument(state, files().embeddedInstrument);
}
BENCHMARK(BM_LoadThousandZonesEmbedded)->Unit(benchmark::kMillisecond)->UseRealTime();

// The yardstick for the embedded load: the same bytes read front to back.
void BM_SequentialReadOfEmbeddedFile(benchmark::State& state)
{
    const std::string& path = files().embeddedInstrument;
    std::vector<char> chunk(1 << 20);
    for (auto _ : state) {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        std::size_t total = 0;
        for (std::size_t got; (got = std::fread(chunk.data(), 1, chunk.size(), file)) > 0;)
            total += got;
        std::fclose(file);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(state.iterations() * fileBytes(path));
}
BENCHMARK(BM_SequentialReadOfEmbeddedFile)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
