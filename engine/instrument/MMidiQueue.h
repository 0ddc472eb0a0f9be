#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/instrument/MMidiEvent.h"
#include "platform/Thread.h"

// The engine's MIDI queue: producers append under a short lock; the render
// takes the whole queue at the first sample of each block (swapping the two
// sides) and then hands out the events as their sample offsets come due.
//
// Bounded: both sides hold room for kCapacity events from construction on and
// are only swapped, never grown, so neither a push nor the take allocates,
// on whatever thread. While no block takes the queue (a host that has not
// started its audio, an editor's flood) it fills, and a push then follows
// one rule:
//   - an ordinary event is refused once kCapacity - kReserve events wait;
//   - an event that ends sound (endsSound: a note-off, the pedal let go, all
//     sound off, all notes off, the controller reset) may also take the
//     reserve, so a flood never leaves a note hanging: every one admitted
//     there comes after every note-on the queue holds;
//   - at kCapacity every event is refused.
// A refused event is dropped, never merged, and counted (Counts::dropped);
// what got in plays in order in the next block.
//
// The engine's controller reset is no event here: a load or controller 121
// raises a request (MInstrument::resetControllers), and the next block runs
// one reset at its first sample, before the events it takes from this queue.
//
// Threads: push and counts on any thread (the audio thread, the editor, the
// loader). The rest is the render's, on the audio thread. The lock is held
// only for an append, a swap or a read of the counts, never across other
// work.
class MMidiQueue {
public:
    // Enough for any host block's events plus an editor's burst.
    static constexpr std::size_t kCapacity = 8192;
    // Room past the ordinary events' limit for a note-off of each voice the
    // engine can sound (MVoicePool::kMaxPolyphony), and as many again for
    // note-offs of notes that were themselves refused.
    static constexpr std::size_t kReserve = 512;

    MMidiQueue();
    MMidiQueue(const MMidiQueue&) = delete;
    MMidiQueue& operator=(const MMidiQueue&) = delete;

    // Any thread. False when the rule above refuses the event.
    bool push(const MMidiEvent& event);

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

    // For tests and diagnostics: the queue's fill, the room each side holds
    // (which must never change) and what was refused.
    struct Counts {
        // Queued and not yet taken.
        std::size_t pending = 0;
        std::size_t pendingCapacity = 0;
        std::size_t dispatchCapacity = 0;
        // Refused since construction.
        std::uint64_t dropped = 0;
    };
    // Any thread (the dispatch side's room changes only in the take's swap,
    // under the lock).
    Counts counts();
    double blockStartMs() const { return blockStart; }

private:
    // Held only for an append or a swap: the audio thread may wait on it.
    platform::BriefMutex lock;
    std::vector<MMidiEvent> pendingEvents;
    std::vector<MMidiEvent> dispatchEvents;
    std::uint64_t dropped = 0;
    std::size_t dispatchIndex = 0;
    double blockStart = 0.0;
};
