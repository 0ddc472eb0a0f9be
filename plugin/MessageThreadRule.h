#pragma once

#include "platform/RealtimeThread.h"

#include <juce_events/juce_events.h>

namespace kovwin {

// [any] The rule of an entry that only JUCE's message thread may call. The
// checking build (KOVWIN_CHECK_THREAD_RULES, on in the sanitizer builds) ends
// the process, naming the entry, when another thread calls it; other builds
// check nothing. entry is a literal such as "PanelEdits::begin".
inline void expectMessageThread([[maybe_unused]] const char* entry)
{
#ifdef KOVWIN_CHECK_THREAD_RULES
    if (!juce::MessageManager::existsAndIsCurrentThread()) {
        const juce::String rule = juce::String(entry) + " was called off the message thread";
        platform::failThreadRule(rule.toRawUTF8());
    }
#endif
}

// [any] The rule of an entry that needs the message thread's exclusion, not
// the thread itself: JUCE's message thread, or a host's thread that holds the
// message manager's lock (JUCE's VST3 wrapper on Linux creates and deletes
// the editor on the host's UI thread so, while its own thread runs JUCE's
// messages). Checked as expectMessageThread is.
inline void expectMessageManagerLocked([[maybe_unused]] const char* entry)
{
#ifdef KOVWIN_CHECK_THREAD_RULES
    const auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager == nullptr || !messageManager->currentThreadHasLockedMessageManager()) {
        const juce::String rule = juce::String(entry) + " was called without the message manager's lock";
        platform::failThreadRule(rule.toRawUTF8());
    }
#endif
}

} // namespace kovwin
