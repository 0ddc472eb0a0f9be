#include "plugin/HostThread.h"

#include <juce_events/juce_events.h>

#include <atomic>

namespace kovwin {

namespace {
std::atomic<HostThreadTest> installedTest { nullptr };
} // namespace

void installHostThreadTest(HostThreadTest test)
{
    installedTest.store(test, std::memory_order_release);
}

bool isHostMessageThread()
{
    if (const HostThreadTest test = installedTest.load(std::memory_order_acquire))
        return test();
    return juce::MessageManager::existsAndIsCurrentThread();
}

} // namespace kovwin
