// Creating an instance of the built bundle through JUCE's VST3 hosting, on
// the message thread, as a host does when it opens a project. The first
// instance in the process is measured once, before the benchmarks run, and
// reported in its parts: loading the module, the scan that describes it, the
// instance and its prepareToPlay.
#include "HostBench.h"

#include "plugin/MessagePump.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <juce_events/juce_events.h>

#include <cstdio>

namespace kovwin::hostbench {

namespace {

Session* current = nullptr;

struct FirstInstanceFigures {
    double moduleLoad = 0.0;
    double scan = 0.0;
    double create = 0.0;
    double prepare = 0.0;
};

// A figure taken once, reported as a benchmark of one iteration.
void reportOnce(const char* name, double seconds)
{
    benchmark::RegisterBenchmark(name, [seconds](benchmark::State& state) {
        for (auto _ : state)
            state.SetIterationTime(seconds);
    })->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}

// The module is opened by hand first so that its load (the dynamic linking
// and the module's static initialisation) is timed on its own; JUCE's own
// open then finds it loaded. The handle stays open until the process ends,
// as JUCE keeps its own.
bool measureFirstInstance(Session& s, FirstInstanceFigures& figures)
{
    auto start = Clock::now();
    void* module = dlopen(s.sandbox.moduleFile().getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    figures.moduleLoad = secondsSince(start);
    if (module == nullptr)
        return false;

    start = Clock::now();
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile(types, host::hostPathOf(s.sandbox.bundle()));
    figures.scan = secondsSince(start);
    if (types.isEmpty())
        return false;
    s.description = *types[0];

    start = Clock::now();
    s.firstInstance = createInstance();
    figures.create = secondsSince(start);
    if (s.firstInstance == nullptr)
        return false;

    start = Clock::now();
    s.firstInstance->prepareToPlay(kSampleRate, kBlockSize);
    figures.prepare = secondsSince(start);
    return true;
}

} // namespace

Session& session()
{
    return *current;
}

std::unique_ptr<juce::AudioPluginInstance> createInstance()
{
    juce::VST3PluginFormat format;
    juce::String error;
    return format.createInstanceFromDescription(session().description, kSampleRate, kBlockSize, error);
}

InstrumentInFolder::InstrumentInFolder(Folder folder)
{
    if (folder == Folder::empty) {
        placed = true;
        return;
    }
    const juce::File& held = folder == Folder::demo ? session().heldDemo : session().heldLarge;
    target = session().sandbox.instrumentFolder().getChildFile(held.getFileName());
    placed = held.existsAsFile() && held.copyFileTo(target);
}

InstrumentInFolder::~InstrumentInFolder()
{
    if (target != juce::File())
        target.deleteFile();
}

} // namespace kovwin::hostbench

// The main thread is JUCE's message thread, as in a host; benchmarks of one
// thread run on it.
int main(int argc, char** argv)
{
    using namespace kovwin::hostbench;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    juce::ScopedJuceInitialiser_GUI juce;
    int status = 0;
    {
        Session s;
        current = &s;
        FirstInstanceFigures first;
        if (!measureFirstInstance(s, first)) {
            std::fprintf(stderr, "the built bundle could not be loaded from %s\n",
                         s.sandbox.bundle().getFullPathName().toRawUTF8());
            status = 1;
        } else {
            writeHeldInstruments(s);
            reportOnce("BM_FirstInstanceInProcess/ModuleLoad", first.moduleLoad);
            reportOnce("BM_FirstInstanceInProcess/Scan", first.scan);
            reportOnce("BM_FirstInstanceInProcess/CreateInstance", first.create);
            reportOnce("BM_FirstInstanceInProcess/PrepareToPlay", first.prepare);
            benchmark::RunSpecifiedBenchmarks();
        }
        benchmark::Shutdown();
        s.firstInstance.reset();
        kovwin::test::pumpPendingMessages();
        current = nullptr;
    }
    return status;
}
