#include "HostDesktop.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdlib>
#include <memory>

namespace kovwin::host {

namespace {
constexpr int kPollMs = 5;

bool environmentSet(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}
} // namespace

bool hasDisplay()
{
    return environmentSet("DISPLAY");
}

bool displayRequired()
{
    return environmentSet("KOVWIN_REQUIRE_DISPLAY");
}

// Ends with every call posted so far run: a loop that stops on time may have
// just read a window event whose call is still queued.
void runMessages(int milliseconds)
{
    auto* messages = juce::MessageManager::getInstance();
    messages->runDispatchLoopUntil(milliseconds);
    auto drained = std::make_shared<std::atomic<bool>>(false);
    juce::MessageManager::callAsync([drained] { *drained = true; });
    while (!drained->load())
        messages->runDispatchLoopUntil(1);
}

bool runMessagesUntil(const std::function<bool()>& done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMs);
    while (!done()) {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        runMessages(kPollMs);
    }
    return true;
}

} // namespace kovwin::host
