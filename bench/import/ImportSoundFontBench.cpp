// Importing Debian's full General MIDI SoundFont (package fluid-soundfont-gm,
// about 141 MB, 189 presets) into a temporary folder: the time it takes and
// the process's peak memory, against the file's own size. Run it pinned to
// one core (taskset -c 3) for figures that compare.
#include "import/convert/ImportFile.h"
#include "support/InstrumentFixtures.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <filesystem>
#include <string>

namespace {

constexpr const char* kGeneralMidiSoundFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
constexpr double kBytesPerMegabyte = 1024.0 * 1024.0;

double peakResidentBytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) * 1024.0; // kilobytes on Linux
}

void importGeneralMidiSoundFont(benchmark::State& state)
{
    std::error_code error;
    const auto fileBytes = std::filesystem::file_size(kGeneralMidiSoundFont, error);
    if (error) {
        state.SkipWithError("FluidR3_GM.sf2 is not installed (package fluid-soundfont-gm)");
        return;
    }
    const double peakBefore = peakResidentBytes();
    std::size_t instruments = 0;
    std::uint64_t written = 0;
    for (auto _ : state) {
        kovwin::test::ScratchFolder folder("bench-import");
        kovwin::importer::ImportOptions options;
        options.outFolder = folder.path();
        const auto result = kovwin::importer::importFile(kGeneralMidiSoundFont, options);
        if (!result.ok) {
            state.SkipWithError(result.reason.c_str());
            return;
        }
        instruments = result.instruments.size();
        written = result.bytesWritten;
    }
    const double peak = peakResidentBytes();
    state.counters["instruments"] = static_cast<double>(instruments);
    state.counters["written_MB"] = static_cast<double>(written) / kBytesPerMegabyte;
    state.counters["file_MB"] = static_cast<double>(fileBytes) / kBytesPerMegabyte;
    state.counters["peak_MB"] = peak / kBytesPerMegabyte;
    state.counters["peak_before_MB"] = peakBefore / kBytesPerMegabyte;
    state.counters["peak_per_file_size"] = peak / static_cast<double>(fileBytes);
}

// One import per run: the peak memory is the process's, and a second import
// would only repeat the first from the page cache.
BENCHMARK(importGeneralMidiSoundFont)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
