#pragma once

// A seam for tests: a function that the streaming thread calls just before
// each disk read of a stream fill, with the stream (the voice) it serves.
// Tests set it to hold a read until they release it, to show that nothing on
// the audio thread waits for the disk. The product never sets it, so a fill
// pays one relaxed load.
using StreamFillHook = void (*)(const void* stream);

// Any thread. Null removes the hook; a fill already inside the old hook
// finishes it.
void setStreamFillHookForTesting(StreamFillHook hook);
// Streaming thread, before each fill's disk read.
void runStreamFillHook(const void* stream);
