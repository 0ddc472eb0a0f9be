/*
 * Works out the calling thread's role from JUCE's message-manager lock and message thread, then
 * asks the test the wrapper installed.
 */
#include "plugin/HostThread.h"

#include <juce_events/juce_events.h>

#include <atomic>

namespace kovwin {

namespace {
// The test is held in an atomic, so it can be installed and read from different threads without a
// lock.
std::atomic<HostThreadTest> installedTest { nullptr };
} // namespace

void installHostThreadTest(HostThreadTest test)
{
    installedTest.store(test, std::memory_order_release);
}

ThreadRole currentThreadRole()
{
    const auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    // JUCE counts its message thread as holding the lock.
    if (messageManager == nullptr || !messageManager->currentThreadHasLockedMessageManager())
        return ThreadRole::other;
    if (!messageManager->isThisTheMessageThread())
        return ThreadRole::holdsMessageLock;
    const HostThreadTest test = installedTest.load(std::memory_order_acquire);
    // With no test installed, JUCE's message thread counts as the host's.
    return test == nullptr || test() ? ThreadRole::hostMessage : ThreadRole::message;
}

} // namespace kovwin
