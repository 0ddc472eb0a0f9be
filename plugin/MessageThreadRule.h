#pragma once

#include "platform/RealtimeThread.h"
#include "plugin/HostThread.h"

#include <juce_core/juce_core.h>

namespace kovwin {

// [any] The rule of an entry that needs at least the given thread role
// (HostThread.h). The checking build (KOVWIN_CHECK_THREAD_RULES, on in the
// sanitizer builds) ends the process, naming the entry, when a thread of a
// lesser role calls it; other builds check nothing. entry is a literal such
// as "PanelEdits::begin".
inline void expectThreadRole([[maybe_unused]] ThreadRole least, [[maybe_unused]] const char* entry)
{
#ifdef KOVWIN_CHECK_THREAD_RULES
    if (currentThreadRole() < least) {
        const char* const rule = least >= ThreadRole::message ? " was called off the message thread"
                                                              : " was called without the message manager's lock";
        platform::failThreadRule((juce::String(entry) + rule).toRawUTF8());
    }
#endif
}

// [any] The rule of an entry that only JUCE's message thread may call.
inline void expectMessageThread(const char* entry)
{
    expectThreadRole(ThreadRole::message, entry);
}

// [any] The rule of an entry that needs the message thread's exclusion, not
// the thread itself: JUCE's message thread, or a host's thread that holds the
// message manager's lock (JUCE's VST3 wrapper on Linux creates and deletes
// the editor on the host's UI thread so, while its own thread runs JUCE's
// messages).
inline void expectMessageManagerLocked(const char* entry)
{
    expectThreadRole(ThreadRole::holdsMessageLock, entry);
}

} // namespace kovwin
