#pragma once

#include <cstddef>
#include <vector>

#include "engine/instrument/MMidiEvent.h"
#include "platform/Thread.h"

// The engine's MIDI queue: producers append under a short lock; the render
// takes the whole queue at the first sample of each block (swapping the two
// sides) and then hands out the events as their sample offsets come due.
//
// Threads: push on any thread (the audio thread, the editor, the loader). The
// rest is the render's, on the audio thread. The lock is held only for an
// append or a swap, never across any other work.
class MMidiQueue {
public:
    // Enough for any host block's events plus an editor's burst: both sides
    // keep this capacity so the audio thread never grows them.
    static constexpr std::size_t kCapacity = 8192;

    MMidiQueue();
    MMidiQueue(const MMidiQueue&) = delete;
    MMidiQueue& operator=(const MMidiQueue&) = delete;

    // Any thread.
    void push(const MMidiEvent& event);

    // Audio thread, at a block's first sample: takes every queued event and
    // stamps the block's start with the millisecond clock.
    void take();
    // Audio thread: the next taken event due at sampleIndex (every remaining
    // one on the block's last sample); false when none is due.
    bool popDue(int sampleIndex, bool lastSample, MMidiEvent& event);
    // Audio thread: the first sample from fromSample on at which the next
    // taken event is due; -1 when none is left.
    int nextDueSample(int fromSample, int lastSample) const;

    // Every taken event has been dispatched.
    bool drained() const { return dispatchIndex >= dispatchEvents.size(); }
    // Events queued and not yet taken (tests, diagnostics).
    std::size_t pendingCount();
    double blockStartMs() const { return blockStart; }

private:
    // Held only for an append or a swap: the audio thread may wait on it.
    platform::BriefMutex lock;
    std::vector<MMidiEvent> pendingEvents;
    std::vector<MMidiEvent> dispatchEvents;
    std::size_t dispatchIndex = 0;
    double blockStart = 0.0;
};
