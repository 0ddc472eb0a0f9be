// The steady cost of each further instance, the one that adds up when a
// project opens twenty: created from the scan's description and prepared on
// the message thread while the first instance lives. With an empty
// instrument folder and with instruments in it; the instance loads the
// first at start, in the background: the host's thread must not wait for
// it. The runs' folder argument: 0 empty, 1 demo, 2 large, 3 library (see
// Folder).
#include "HostBench.h"

#include "plugin/MessagePump.h"

#include <benchmark/benchmark.h>

#include <initializer_list>
#include <vector>

namespace kovwin::hostbench {

namespace {

constexpr int kProjectInstances = 20;
// The large instrument loads in well under this.
constexpr double kReadyTimeoutSeconds = 20.0;

// The instrument folder as the benchmark's argument asks, for the
// benchmark's lifetime; null (the benchmark skipped) when it cannot be had.
std::unique_ptr<InstrumentInFolder> folderOfArgument(benchmark::State& state)
{
    auto content = std::make_unique<InstrumentInFolder>(static_cast<Folder>(state.range(0)));
    if (content->ok())
        return content;
    state.SkipWithError("the instrument writer is not part of this build");
    return nullptr;
}

// Registers one run of the benchmark per folder.
void folderArguments(benchmark::internal::Benchmark* b, std::initializer_list<Folder> folders)
{
    b->ArgName("folder");
    for (const Folder folder : folders)
        b->Arg(static_cast<int>(folder));
}

void setMilliseconds(benchmark::State& state, const char* name, double totalSeconds)
{
    state.counters[name] = benchmark::Counter(totalSeconds * 1000.0, benchmark::Counter::kAvgIterations);
}

// Timed: createInstanceFromDescription and prepareToPlay; their parts and the
// destruction (untimed) are counters in milliseconds.
void BM_CreateInstance(benchmark::State& state)
{
    const auto content = folderOfArgument(state);
    if (content == nullptr)
        return;
    double create = 0.0, prepare = 0.0, destroy = 0.0;
    for (auto _ : state) {
        auto start = Clock::now();
        auto instance = createInstance();
        const double created = secondsSince(start);
        if (instance == nullptr) {
            state.SkipWithError("no instance");
            return;
        }
        start = Clock::now();
        instance->prepareToPlay(kSampleRate, kBlockSize);
        const double prepared = secondsSince(start);
        state.SetIterationTime(created + prepared);
        create += created;
        prepare += prepared;

        start = Clock::now();
        instance->releaseResources();
        instance.reset();
        destroy += secondsSince(start);
        test::pumpPendingMessages();
    }
    setMilliseconds(state, "create_ms", create);
    setMilliseconds(state, "prepare_ms", prepare);
    setMilliseconds(state, "destroy_ms", destroy);
}
BENCHMARK(BM_CreateInstance)
    ->Apply([](auto* b) { folderArguments(b, { Folder::empty, Folder::demo, Folder::large, Folder::library }); })
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// With an instrument in the folder: creation and prepare (timed) return
// without waiting for its load; ready_ms is how long from the start of
// creation a note from the host takes to sound, the load running on the
// instance's loader thread meanwhile (the host gets silence until then).
void BM_FirstProgramLoadsInBackground(benchmark::State& state)
{
    const auto content = folderOfArgument(state);
    if (content == nullptr)
        return;
    juce::AudioBuffer<float> buffer(32, kBlockSize);
    double ready = 0.0;
    for (auto _ : state) {
        const auto start = Clock::now();
        auto instance = createInstance();
        if (instance == nullptr) {
            state.SkipWithError("no instance");
            return;
        }
        instance->prepareToPlay(kSampleRate, kBlockSize);
        state.SetIterationTime(secondsSince(start));

        bool sounded = false;
        while (!sounded && secondsSince(start) < kReadyTimeoutSeconds) {
            juce::MidiBuffer midi;
            midi.addEvent(juce::MidiMessage::noteOn(1, 60, juce::uint8(127)), 0);
            buffer.clear();
            instance->processBlock(buffer, midi);
            sounded = buffer.getMagnitude(0, 0, kBlockSize) > 0.0f;
            if (!sounded)
                juce::Thread::sleep(1);
        }
        if (!sounded) {
            state.SkipWithError("the instrument never sounded");
            return;
        }
        ready += secondsSince(start);
        instance->releaseResources();
        instance.reset();
        test::pumpPendingMessages();
    }
    setMilliseconds(state, "ready_ms", ready);
}
BENCHMARK(BM_FirstProgramLoadsInBackground)
    ->Apply([](auto* b) { folderArguments(b, { Folder::demo, Folder::large }); })
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A project opening: twenty instances created and prepared one after the
// other, all kept alive. Timed: the whole opening; per_instance_ms is its
// share of one instance.
void BM_OpenProjectOfTwenty(benchmark::State& state)
{
    const auto content = folderOfArgument(state);
    if (content == nullptr)
        return;
    double total = 0.0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<juce::AudioPluginInstance>> project;
        const auto start = Clock::now();
        for (int i = 0; i < kProjectInstances; ++i) {
            project.push_back(createInstance());
            if (project.back() == nullptr) {
                state.SkipWithError("no instance");
                return;
            }
            project.back()->prepareToPlay(kSampleRate, kBlockSize);
        }
        const double opened = secondsSince(start);
        state.SetIterationTime(opened);
        total += opened;
        project.clear();
        test::pumpPendingMessages();
    }
    state.counters["per_instance_ms"] =
        benchmark::Counter(total * 1000.0 / kProjectInstances, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_OpenProjectOfTwenty)
    ->Apply([](auto* b) { folderArguments(b, { Folder::empty, Folder::demo }); })
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The scan a host runs once per bundle and caches.
void BM_ScanBundle(benchmark::State& state)
{
    juce::VST3PluginFormat format;
    for (auto _ : state) {
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile(types, host::hostPathOf(session().sandbox.bundle()));
        benchmark::DoNotOptimize(types.size());
        test::pumpPendingMessages();
    }
}
BENCHMARK(BM_ScanBundle)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace kovwin::hostbench
