#pragma once

#include <atomic>
#include <functional>

namespace kovwin {

// How often a thread waiting for the message thread looks at its abandon
// flag: short enough that a processor being destroyed is never held up for
// long, long enough not to spin.
constexpr int kHandOffPollMs = 10;

// What the message thread calls, once, when it has answered.
using HandOffReply = std::function<void()>;

// [any] Posts ask to the message thread and waits until it has replied (at
// once, or later: a dialog's answer), or until abandon becomes true (checked
// every kHandOffPollMs). Called on the message thread, ask runs at once and
// only a reply given at once is heard: nothing there may wait for the
// message thread. Returns true when the reply came. After an abandoned wait
// ask may still run later, so it must reach its target only through a
// Lifeline, and keep what it answers in something it shares with the asker.
bool askMessageThreadAndWait(std::function<void(HandOffReply)> ask, const std::atomic<bool>& abandon);

} // namespace kovwin
