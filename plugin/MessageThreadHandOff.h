#pragma once

#include <atomic>
#include <functional>

namespace kovwin {

// How often a thread waiting for the message thread looks at its abandon
// flag: short enough that a processor being destroyed is never held up for
// long, long enough not to spin.
constexpr int kHandOffPollMs = 10;

// Runs fn on the message thread and waits until it has run, or until abandon
// becomes true (checked every kHandOffPollMs). Called on the message thread
// it runs fn at once. Returns true when fn ran. After an abandoned wait fn may
// still run later, so it must reach its target only through a Lifeline.
bool runOnMessageThreadAndWait(std::function<void()> fn, const std::atomic<bool>& abandon);

} // namespace kovwin
