#pragma once

#include "platform/Thread.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class MInstrument;

// The engine's live active groups as its holder last published them: key
// switches and MIDI rules change them while playing, the editor shows them,
// and saves never take them (the user model keeps the user's own flags).
// One atomic flag per group, stored without a lock.
//
// Threads: publish on whichever thread holds the engine (the render, or the
// loader with processing suspended); replace only on the loader with
// processing suspended, so the publishing audio thread never sees the flags
// replaced or freed; copyInto on any thread but the audio thread. A short
// lock keeps a copy from meeting a replacement; publish never takes it.
class LiveActiveGroups {
public:
    LiveActiveGroups() = default;
    LiveActiveGroups(const LiveActiveGroups&) = delete;
    LiveActiveGroups& operator=(const LiveActiveGroups&) = delete;

    // [suspended] New flags, one per group of the engine, filled from it
    // before they replace the old ones (allocates outside the lock).
    void replace(const MInstrument& engine);
    // [audio] or [suspended]: stores the engine's active groups into the
    // flags, without a lock or an allocation; groups beyond the flags' count
    // are skipped.
    void publish(const MInstrument& engine);
    // [any] but the audio thread: the flags, 1 for active (may allocate
    // before it takes the lock).
    void copyInto(std::vector<std::uint8_t>& into);

private:
    platform::Mutex lock;
    std::unique_ptr<std::atomic<std::uint8_t>[]> flags;
    int count = 0;
};
