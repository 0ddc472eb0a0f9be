// Loading a 1,000-zone instrument from the page cache, WAV-referencing and
// embedded, against a plain sequential read of the same embedded file.
#include "engine/instrument/MInstrument.h"
#include "support/InstrumentFixtures.h"

#include <benchmark/benchmark.h>

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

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
    // [embedded][streaming]
    std::string paths[2][2];

    ThousandZones()
    {
        for (const bool embedded : { false, true })
            for (const bool streaming : { false, true }) {
                writer::SampleFormat format;
                format.streaming = streaming;
                paths[embedded][streaming] = test::writeInstrumentFile(folder,
                    std::string(embedded ? "embedded" : "wav") + (streaming ? "-streaming.tak" : "-memory.tak"),
                    test::rampInstrument(folder, embedded, kGroups, kZonesPerGroup, kFramesPerZone, 2, format));
            }
    }

    const std::string& embeddedInstrument() const { return paths[1][0]; }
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

double peakResidentMegabytes();

void loadInstrument(benchmark::State& state, const std::string& path)
{
    MInstrument instrument;
    instrument.loadFromFile(path); // warms the page cache
    for (auto _ : state) {
        if (!instrument.loadFromFile(path))
            state.SkipWithError("load failed");
    }
    state.SetBytesProcessed(state.iterations() * fileBytes(path));
    state.counters["peakResidentMB"] = peakResidentMegabytes();
}

// Arguments: embedded (0 or 1), streaming (0 or 1; the default 44,100-frame
// preload per zone).
void BM_LoadThousandZones(benchmark::State& state)
{
    loadInstrument(state, files().paths[state.range(0)][state.range(1)]);
}
BENCHMARK(BM_LoadThousandZones)->ArgsProduct({ { 0, 1 }, { 0, 1 } })->ArgNames({ "embedded", "streaming" })
    ->Unit(benchmark::kMillisecond)->UseRealTime();

// The yardstick for the embedded load: the same bytes read front to back.
void BM_SequentialReadOfEmbeddedFile(benchmark::State& state)
{
    const std::string& path = files().embeddedInstrument();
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

// The same read into memory mapped afresh for each pass, as a loader that
// keeps the samples must: page faults included. Mapped directly, because
// the allocator's adaptive mmap threshold would hand back already-faulted
// heap pages after the first pass and make the reading depend on what ran
// before it.
void BM_SequentialReadIntoFreshMemory(benchmark::State& state)
{
    const std::string& path = files().embeddedInstrument();
    const auto size = static_cast<std::size_t>(fileBytes(path));
    for (auto _ : state) {
        void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) {
            state.SkipWithError("mmap failed");
            break;
        }
        std::FILE* file = std::fopen(path.c_str(), "rb");
        benchmark::DoNotOptimize(std::fread(memory, 1, size, file));
        std::fclose(file);
        munmap(memory, size);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}
BENCHMARK(BM_SequentialReadIntoFreshMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same read into one buffer faulted in before timing: the fastest a
// loader could go, the stricter yardstick for a load whose own allocations
// are served from pages an earlier load freed.
void BM_SequentialReadIntoReusedMemory(benchmark::State& state)
{
    const std::string& path = files().embeddedInstrument();
    const auto size = static_cast<std::size_t>(fileBytes(path));
    std::vector<char> memory(size, 1);
    for (auto _ : state) {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        benchmark::DoNotOptimize(std::fread(memory.data(), 1, size, file));
        std::fclose(file);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}
BENCHMARK(BM_SequentialReadIntoReusedMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

// Memory figures of the process, in MB: resident now, and the peak so far.
double residentMegabytes()
{
    long pages = 0, resident = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr)
        return 0.0;
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
        resident = 0;
    std::fclose(statm);
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGE_SIZE)) / (1024.0 * 1024.0);
}

double peakResidentMegabytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

// One embedded int16 block of 441,000 frames (0.84 MB) named by 300 zones,
// memory mode: the zones share one decoded copy.
void BM_LoadSharedBlock(benchmark::State& state)
{
    static test::ScratchFolder folder { "bench-shared" };
    static const std::string path = [] {
        writer::InstrumentSpec spec;
        spec.embedded = true;
        spec.settings = writer::defaultInstrumentSettings({});
        spec.samples["block"] = writer::makeRamp(441000, 1);
        writer::GroupSpec group;
        for (int i = 0; i < 300; ++i)
            group.zones.push_back({ "block", writer::defaultZoneSettings() });
        spec.groups.push_back(group);
        return test::writeInstrumentFile(folder, "shared.tak", spec);
    }();
    const double before = residentMegabytes();
    MInstrument instrument;
    for (auto _ : state) {
        if (!instrument.loadFromFile(path))
            state.SkipWithError("load failed");
    }
    state.counters["residentMB"] = residentMegabytes() - before;
    state.counters["peakResidentMB"] = peakResidentMegabytes();
}
BENCHMARK(BM_LoadSharedBlock)->Unit(benchmark::kMillisecond)->UseRealTime();

// Creating an engine as a host creates an instance (another engine keeps the
// shared streaming thread running, as in a project with several instances).
void BM_CreateEngine(benchmark::State& state)
{
    MInstrument first;
    for (auto _ : state) {
        auto engine = std::make_unique<MInstrument>();
        benchmark::DoNotOptimize(engine.get());
    }
}
BENCHMARK(BM_CreateEngine)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
