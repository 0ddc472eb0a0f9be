#pragma once

#include "HostFixture.h"

#include <chrono>
#include <memory>

namespace kovwin::hostbench {

// What a host asks of an instance it creates for a project.
constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 512;

// What the instrument folder holds while an instance is created: nothing,
// the small demo instrument, a large instrument of long embedded tones whose
// load takes many times longer than creating an instance, or a library of
// kLibraryInstruments instruments (links to the demo) in a sub-folder, whose
// names the instance reads as it starts.
enum class Folder { empty, demo, large, library };
constexpr int kLibraryInstruments = 200;

// The process's one sandbox with the description its scan gave, and the
// first instance, which lives until the benchmarks end as the first track of
// a project does. main sets it up before any benchmark runs, on the message
// thread, where every benchmark runs too.
struct Session {
    host::BundleSandbox sandbox;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> firstInstance;
    // The instruments, kept outside the instrument folder until a benchmark
    // puts one there; missing when the writer is not part of the build.
    juce::File heldDemo;
    juce::File heldLarge;
};

Session& session();

// Writes the session's held instruments (main, before the benchmarks).
void writeHeldInstruments(Session& s);

// Fills the instrument folder as folder says for the scope's lifetime; ok()
// is false when the instruments it needs were not written.
class InstrumentInFolder {
public:
    explicit InstrumentInFolder(Folder folder);
    ~InstrumentInFolder();
    bool ok() const { return placed; }

private:
    // The file or folder put in the instrument folder.
    juce::File target;
    bool placed = false;
};

// An instance from the description, on the message thread, at the host's
// rate and block size; without one, from the session's description.
std::unique_ptr<juce::AudioPluginInstance> createInstance(const juce::PluginDescription& description);
std::unique_ptr<juce::AudioPluginInstance> createInstance();

using Clock = std::chrono::steady_clock;
inline double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace kovwin::hostbench
