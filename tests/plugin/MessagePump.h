#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace juce {
// JUCE's own single-message dispatch (its modal loops are compiled out here).
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}

namespace kovwin::test {

// Delivers the message thread's messages on the calling (message) thread
// until done() holds or the time runs out; returns done().
inline bool pumpMessagesUntil(const std::function<bool()>& done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMs);
    while (!done()) {
        if (juce::Time::getMillisecondCounter() >= end)
            return done();
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::sleep(1);
    }
    return true;
}

// Delivers whatever is queued now.
inline void pumpPendingMessages()
{
    while (juce::dispatchNextMessageOnSystemQueue(true)) {
    }
}

} // namespace kovwin::test
