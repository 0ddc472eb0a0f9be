#include "plugin/MessageThreadHandOff.h"

#include <juce_events/juce_events.h>

#include <memory>

namespace kovwin {

bool runOnMessageThreadAndWait(std::function<void()> fn, const std::atomic<bool>& abandon)
{
    if (juce::MessageManager::existsAndIsCurrentThread()) {
        fn();
        return true;
    }
    struct Completion {
        juce::WaitableEvent done;
        std::atomic<bool> ran { false };
    };
    auto completion = std::make_shared<Completion>();
    const bool posted = juce::MessageManager::callAsync([completion, fn = std::move(fn)] {
        fn();
        completion->ran = true;
        completion->done.signal();
    });
    if (!posted)
        return false;
    while (!completion->done.wait(kHandOffPollMs))
        if (abandon.load())
            return false;
    return completion->ran.load();
}

} // namespace kovwin
