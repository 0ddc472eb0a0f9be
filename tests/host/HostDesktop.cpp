#include "HostDesktop.h"

#include <juce_events/juce_events.h>

#include <cstdlib>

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

void runMessages(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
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
