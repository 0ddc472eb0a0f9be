#pragma once

// Whether the calling thread is the host's own UI thread: the one thread on
// which a parameter change may be told to the host at once (the VST3 wrapper
// then calls the edit controller and the host's handler there). On Linux
// JUCE runs its messages on a thread of the wrapper's own until the host
// shows an editor, and that thread is not the host's; the wrapper knows
// which is which and installs its test when the module loads.
namespace kovwin {

using HostThreadTest = bool (*)();

// [any] Called once by the VST3 wrapper as the module loads.
void installHostThreadTest(HostThreadTest test);

// [any] The wrapper's answer; without a wrapper (the processor built into a
// test program) JUCE's message thread counts as the host's.
bool isHostMessageThread();

} // namespace kovwin
