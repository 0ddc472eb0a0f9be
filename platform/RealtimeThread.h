#pragma once

// Which thread is a realtime one: the host's audio thread while it processes
// a block (the VST3 wrapper's process call and the processor's block). A
// thread-local mark, set by a scope. What runs under the mark must never wait
// for another thread: host parameter writes take a wait-free path there, and
// the checking build's Mutex refuses a blocking lock (platform/Thread.h).
namespace platform {

// [any] Whether a RealtimeThreadScope is open on the calling thread.
bool isRealtimeThread();

// Marks the calling thread as realtime for its lifetime. Scopes nest; the
// outermost one clears the mark.
class RealtimeThreadScope {
public:
    RealtimeThreadScope();
    ~RealtimeThreadScope();
    RealtimeThreadScope(const RealtimeThreadScope&) = delete;
    RealtimeThreadScope& operator=(const RealtimeThreadScope&) = delete;

private:
    bool wasRealtime;
};

// Ends the process with "KovWin: " and the broken rule on stderr (and, in a
// sanitizer build, the stack that got there). The checking build
// (KOVWIN_CHECK_THREAD_RULES) calls it when a call breaks its thread rule.
[[noreturn]] void failThreadRule(const char* rule);

// A blocking lock was taken on a realtime thread.
[[noreturn]] void failBlockingLockOnRealtimeThread();

} // namespace platform
