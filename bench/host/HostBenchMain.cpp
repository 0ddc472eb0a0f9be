// Creating an instance of the built bundle through JUCE's VST3 hosting, on
// the message thread, as a host does when it opens a project. The first
// instance in the process is measured once, before the benchmarks run, and
// reported in its parts: loading the module, the scan that describes it, the
// instance and its prepareToPlay; and once more as a host with a scan cache
// meets it, without the scan.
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
void reportOnce(const juce::String& name, double seconds)
{
    benchmark::RegisterBenchmark(name.toRawUTF8(), [seconds](benchmark::State& state) {
        for (auto _ : state)
            state.SetIterationTime(seconds);
    })->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}

// The module is opened by hand first so that its load (the dynamic linking
// and the module's static initialisation) is timed on its own; JUCE's own
// open then finds it loaded. The handle stays open until the process ends,
// as JUCE keeps its own.
bool loadModule(const juce::File& moduleFile, FirstInstanceFigures& figures)
{
    const auto start = Clock::now();
    void* module = dlopen(moduleFile.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    figures.moduleLoad = secondsSince(start);
    return module != nullptr;
}

std::unique_ptr<juce::AudioPluginInstance> createAndPrepare(const juce::PluginDescription& description,
                                                            FirstInstanceFigures& figures)
{
    auto start = Clock::now();
    auto instance = createInstance(description);
    figures.create = secondsSince(start);
    if (instance == nullptr)
        return nullptr;
    start = Clock::now();
    instance->prepareToPlay(kSampleRate, kBlockSize);
    figures.prepare = secondsSince(start);
    return instance;
}

bool measureFirstInstance(Session& s, FirstInstanceFigures& figures)
{
    if (!loadModule(s.sandbox.moduleFile(), figures))
        return false;

    const auto start = Clock::now();
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile(types, host::hostPathOf(s.sandbox.bundle()));
    figures.scan = secondsSince(start);
    if (types.isEmpty())
        return false;
    s.description = *types[0];

    s.firstInstance = createAndPrepare(s.description, figures);
    return s.firstInstance != nullptr;
}

// A host that scanned the bundle earlier, in another process, creates the
// first instance from its cached description. Measured on a second copy of
// the bundle: a module of its own, with every first-time cost of its own
// (JUCE hosting in this process is warm by now, as in a host that has run a
// while).
bool measureFirstInstanceFromCachedScan(const Session& s, FirstInstanceFigures& figures)
{
    const host::BundleSandbox copy;
    juce::PluginDescription cached = s.description;
    cached.fileOrIdentifier = host::hostPathOf(copy.bundle());
    if (!loadModule(copy.moduleFile(), figures))
        return false;
    auto instance = createAndPrepare(cached, figures);
    const bool created = instance != nullptr;
    instance.reset();
    test::pumpPendingMessages();
    return created;
}

void reportFirstInstance(const juce::String& name, const FirstInstanceFigures& figures, bool withScan)
{
    reportOnce(name + "/ModuleLoad", figures.moduleLoad);
    if (withScan)
        reportOnce(name + "/Scan", figures.scan);
    reportOnce(name + "/CreateInstance", figures.create);
    reportOnce(name + "/PrepareToPlay", figures.prepare);
}

} // namespace

Session& session()
{
    return *current;
}

std::unique_ptr<juce::AudioPluginInstance> createInstance(const juce::PluginDescription& description)
{
    juce::VST3PluginFormat format;
    juce::String error;
    return format.createInstanceFromDescription(description, kSampleRate, kBlockSize, error);
}

std::unique_ptr<juce::AudioPluginInstance> createInstance()
{
    return createInstance(session().description);
}

InstrumentInFolder::InstrumentInFolder(Folder folder)
{
    const juce::File& demo = session().heldDemo;
    switch (folder) {
    case Folder::empty:
        placed = true;
        return;
    case Folder::demo:
    case Folder::large: {
        const juce::File& held = folder == Folder::demo ? demo : session().heldLarge;
        target = session().sandbox.instrumentFolder().getChildFile(held.getFileName());
        placed = held.existsAsFile() && held.copyFileTo(target);
        return;
    }
    case Folder::library:
        target = session().sandbox.instrumentFolder().getChildFile("Library");
        placed = demo.existsAsFile() && target.createDirectory().wasOk();
        for (int i = 0; i < kLibraryInstruments && placed; ++i)
            placed = demo.createSymbolicLink(target.getChildFile("Demo " + juce::String(i) + ".tak"), true);
        return;
    }
}

InstrumentInFolder::~InstrumentInFolder()
{
    if (target != juce::File())
        target.deleteRecursively();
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
        FirstInstanceFigures first, fromCache;
        if (!measureFirstInstance(s, first) || !measureFirstInstanceFromCachedScan(s, fromCache)) {
            std::fprintf(stderr, "the built bundle could not be loaded from %s\n",
                         s.sandbox.bundle().getFullPathName().toRawUTF8());
            status = 1;
        } else {
            writeHeldInstruments(s);
            reportFirstInstance("BM_FirstInstanceInProcess", first, true);
            reportFirstInstance("BM_FirstInstanceFromCachedScan", fromCache, false);
            benchmark::RunSpecifiedBenchmarks();
        }
        benchmark::Shutdown();
        s.firstInstance.reset();
        kovwin::test::pumpPendingMessages();
        current = nullptr;
    }
    return status;
}
