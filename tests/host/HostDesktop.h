#pragma once

#include <functional>

// What a host needs to show a plug-in's editor: a display, JUCE's message
// loop run for a while (the plug-in's view runs its timers and messages
// through the host's loop), and X errors that do not end the process.
// Message thread only, prepareXlib before anything else.
namespace kovwin::host {

// Whether windows can be opened: DISPLAY names an X server (Wine passes the
// variable on to Windows programs, and needs it too).
bool hasDisplay();

// Set (KOVWIN_REQUIRE_DISPLAY non-empty) where a missing display must fail
// the editor tests instead of skipping them, as in CI.
bool displayRequired();

// Dispatches the host's messages, and through them the plug-in view's, for
// about milliseconds, then until every call posted before it stopped has run.
void runMessages(int milliseconds);

// Dispatches messages until done() holds or timeoutMs passes; whether it held.
bool runMessagesUntil(const std::function<bool()>& done, int timeoutMs);

// Linux, first thing in the process: Xlib made safe for threads, and X
// protocol errors made harmless, as a DAW does. A plug-in's JUCE (like this
// host's, which is no JUCE application either) installs no error handler of
// its own, and Xlib's default one ends the process on the first error: a
// BadWindow for a window that the other JUCE copy in this process has
// already destroyed, or a property that names an atom a missing window
// manager never made. Does nothing elsewhere.
void prepareXlib();

} // namespace kovwin::host
