/*
 * Blocks the caller on an event that the reply signals, looking at the abandon flag between timed
 * waits so that a shutdown ends the wait.
 */
#include "plugin/MessageThreadHandOff.h"

#include "plugin/HostThread.h"

#include <juce_events/juce_events.h>

#include <memory>

namespace kovwin {

bool askMessageThreadAndWait(std::function<void(HandOffReply)> ask, const std::atomic<bool>& abandon)
{
    // Shared with the reply, so a reply that comes after an abandoned wait still signals a live
    // event.
    auto replied = std::make_shared<juce::WaitableEvent>();
    HandOffReply reply = [replied] { replied->signal(); };
    if (onMessageThread()) {
        ask(reply);
        return replied->wait(0);
    }
    // Without a message queue nobody would ever reply.
    if (!juce::MessageManager::callAsync([ask = std::move(ask), reply] { ask(reply); }))
        return false;
    while (!replied->wait(kHandOffPollMs))
        if (abandon.load())
            return false;
    return true;
}

} // namespace kovwin
