#pragma once

#include "platform/Thread.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <mutex>
#include <utility>

namespace kovwin {

// Lets work posted to another thread reach an object only while it lives. A
// posted call captures a shared pointer to the lifeline, never the object;
// the object severs the line first thing in its destructor, which waits for
// a call that is running through it at that moment.
template <typename Owner>
class Lifeline {
public:
    explicit Lifeline(Owner& target) : owner(&target) {}

    static std::shared_ptr<Lifeline> create(Owner& owner) { return std::make_shared<Lifeline>(owner); }

    void sever()
    {
        std::lock_guard<platform::Mutex> lock(mutex);
        owner = nullptr;
    }

    // Runs fn(owner) when the owner is still reachable; returns whether it ran.
    template <typename Function>
    bool run(Function&& fn)
    {
        std::lock_guard<platform::Mutex> lock(mutex);
        if (owner == nullptr)
            return false;
        fn(*owner);
        return true;
    }

private:
    platform::Mutex mutex;
    Owner* owner;
};

// [any] Posts fn(owner) to the message thread through line: it runs later,
// and not at all once the line is severed. False when there is no message
// queue to post to (fn is then dropped).
template <typename Owner, typename Function>
bool postThroughLifeline(std::shared_ptr<Lifeline<Owner>> line, Function&& fn)
{
    return juce::MessageManager::callAsync(
        [line = std::move(line), fn = std::forward<Function>(fn)] { line->run(fn); });
}

} // namespace kovwin
