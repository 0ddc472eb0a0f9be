#pragma once

// Which thread the caller is, as JUCE and the host see it: the one question
// the shell asks before it touches what only the message thread may touch,
// waits for the message thread, or tells the host of a parameter change.
namespace kovwin {

// Ordered: each role may do what the ones before it may.
enum class ThreadRole {
    // Any thread that may not touch the message thread's objects: the audio,
    // loader and streaming threads, a host thread without JUCE's lock.
    other,
    // A host thread holding the message manager's lock: the message thread is
    // kept out, so what only it touches may be touched here (JUCE's Linux
    // VST3 wrapper builds and destroys the editor so). Nothing posted runs
    // here and nothing here may wait for the message thread.
    holdsMessageLock,
    // JUCE's message thread, where the host's own UI thread is another: on
    // Linux the VST3 wrapper runs messages on a thread of its own until the
    // host shows a view.
    message,
    // JUCE's message thread, which is also the host's UI thread: the one
    // thread on which a parameter change may be told to the host at once
    // (the wrapper then calls the edit controller and the host's handler).
    hostMessage,
};

// [any] The calling thread's role. Wait-free; never creates JUCE's message
// manager.
ThreadRole currentThreadRole();

// [any] True on JUCE's message thread, whether or not it is the host's.
inline bool onMessageThread()
{
    return currentThreadRole() >= ThreadRole::message;
}

using HostThreadTest = bool (*)();

// [any] Called once by the VST3 wrapper as the module loads: its test of
// whether the message thread is the host's. Without a wrapper (the processor
// built into a test program) JUCE's message thread counts as the host's.
void installHostThreadTest(HostThreadTest test);

} // namespace kovwin
