#pragma once

class TakThreadClient;

// The one disk-streaming thread of the process. Every engine registers itself
// as a client; streaming voices post the semaphore when a buffer needs
// filling, and each wake serves every registered client once.
//
// Start and stop are called by the process-wide engine runtime under its own
// lock, by the first engine constructed and the last one destroyed.

// Appends the client to the registry. Waits for a pass over the registry that
// is running.
void registerThreadClient(TakThreadClient* client);
// Removes the first equal entry. When it returns, the streaming thread is not
// inside that client's service, so the client may be destroyed.
void unregisterThreadClient(TakThreadClient* client);

// Creates the semaphore (count 0) and starts the thread.
void startStreamingThread();
// Sets the stop flag, posts once and waits for the thread to end.
void stopStreamingThread();
bool isStreamingThreadRunning();
// How many times a streaming thread was started in this process (tests check
// that engines share one thread).
int streamingThreadStartCount();

// Wakes the streaming thread; false when the post was dropped because the
// semaphore is at its maximum (the request stays queued in its voice and is
// served at a later wake). Safe on the audio thread: it never waits for a
// disk read.
bool postStreamingRequest();
