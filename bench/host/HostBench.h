#pragma once

#include "HostFixture.h"

#include <chrono>
#include <memory>

namespace kovwin::hostbench {

// What a host asks of an instance it creates for a project.
constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 512;

// The process's one sandbox with the description its scan gave, and the
// first instance, which lives until the benchmarks end as the first track of
// a project does. main sets it up before any benchmark runs, on the message
// thread, where every benchmark runs too.
struct Session {
    host::BundleSandbox sandbox;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> firstInstance;
    // The demo instrument, kept outside the instrument folder until a
    // benchmark puts it there; does not exist when the writer is not built.
    juce::File heldDemo;
};

Session& session();

// Puts the demo instrument in the instrument folder for the scope's lifetime;
// false when there is none.
class DemoInFolder {
public:
    DemoInFolder();
    ~DemoInFolder();
    bool ok() const { return placed; }

private:
    juce::File target;
    bool placed = false;
};

std::unique_ptr<juce::AudioPluginInstance> createInstance();

using Clock = std::chrono::steady_clock;
inline double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace kovwin::hostbench
