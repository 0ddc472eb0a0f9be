#pragma once

#include "engine/control/ControlField.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class MInstrument;

// The writes the engine has not taken yet: one entry per field or command
// (the latest value wins), kept in the order of each one's first change,
// with the value it carries. The render takes them into the live engine at
// the start of a block; a load takes them into its new instrument when it
// settles. While a load runs, the writes made since its request are also
// recorded, so that the new instrument takes those the render gave the old
// one meanwhile.
//
// Threads: the queue has no lock of its own. Its owner (UserModel) calls
// every entry but writeFromAudio while it holds its lock, and sizes new
// storage (sizedFor) before it takes the lock, so nothing here allocates
// under it. applyTo runs on the audio thread (the owner's try-locked drain)
// or on the loader with processing suspended, and calls only engine
// operations that neither allocate nor wait.
//
// The audio slots: host parameter changes that JUCE applies on the audio
// thread cannot wait for the owner's lock, so writeFromAudio stores them into
// one atomic word per host parameter (the field's bits and a pending bit),
// release, then raises a shared flag, release. Whoever next holds the lock
// takes them (takeAudioWrites): it clears the flag and exchanges each slot
// with zero, acquire, so it sees the bits stored before the pending bit.
// Nothing is lost: a value stored after the flag was cleared raises it again.
// Nothing older lands over newer: a slot keeps only its latest value, taken
// whole by one exchange, and the owner takes the slots before each write of
// its own, so a slot value stored before that write is queued first.
class EngineWriteQueue {
public:
    // Storage for a model of groupCount groups, made outside the owner's lock.
    class Storage {
    public:
        Storage() = default;
        explicit Storage(int groupCount);

    private:
        friend class EngineWriteQueue;
        std::vector<std::uint32_t> values; // per key
        std::vector<std::uint8_t> pending; // per key
        std::vector<std::uint32_t> order; // keys, in the order of their first change
        std::vector<std::uint8_t> zonesStale; // per group: fields changed, zones not yet updated
        // The keys written since the latest load request, in the same way.
        std::vector<std::uint8_t> recorded;
        std::vector<std::uint32_t> recordedOrder;
    };

    EngineWriteQueue();
    ~EngineWriteQueue();
    EngineWriteQueue(const EngineWriteQueue&) = delete;
    EngineWriteQueue& operator=(const EngineWriteQueue&) = delete;

    // Holding the owner's lock. fresh becomes the storage, taking the pending
    // and recorded writes that fit it (in order); fresh then holds the old
    // storage, which the caller frees after unlocking.
    void adopt(Storage& fresh);

    // Holding the owner's lock: a field's new bits (a group the storage does
    // not have is the caller's to refuse), and the commands.
    void put(control::Field field, int group, std::uint32_t bits);
    // The group becomes the only active and the current one; earlier
    // activation writes are superseded, later ones follow it.
    void putSelectGroup(int group, int groupCount);
    void putPanic();
    void putPitchBend(float position);

    // Holding the owner's lock. A load was requested: writes are recorded
    // from now on, replacing any earlier recording.
    void beginRecording();
    // A state was restored: the field writes waiting and recorded, the audio
    // slots included, are superseded by it; a panic or a bend still goes out.
    void dropFieldWrites();
    // A load settles: the recorded writes wait again, for the new
    // instrument, and recording ends.
    void queueRecorded();

    // Holding the owner's lock, on the audio thread or on the loader with
    // processing suspended: the waiting writes go into the engine, in order.
    void applyTo(MInstrument& engine);
    bool hasWaiting() const { return !storage.order.empty(); }
    int waitingCount() const { return static_cast<int>(storage.order.size()); }

    // [audio] Wait-free, no lock: host parameter parameterIndex (its index in
    // control::hostParameter's order) now sets its field to bits. An index
    // outside the host parameters is ignored.
    void writeFromAudio(int parameterIndex, std::uint32_t bits);
    // Holding the owner's lock: each slot value not yet taken, in host
    // parameter order, as apply(field, group, bits).
    template <typename Apply>
    void takeAudioWrites(Apply&& apply);

private:
    struct AudioTarget {
        control::Field field;
        int group;
    };

    void markPending(std::uint32_t key);
    void markRecorded(std::uint32_t key);
    void unmarkKey(std::uint32_t key);
    void putKey(std::uint32_t key, std::uint32_t bits);

    Storage storage;
    bool recording = false;

    // The field's bits, and kAudioPending when the owner has not taken them.
    // Targets and slots are fixed at construction.
    static constexpr std::uint64_t kAudioPending = std::uint64_t { 1 } << 32;
    std::vector<AudioTarget> audioTargets;
    std::unique_ptr<std::atomic<std::uint64_t>[]> audioSlots;
    // Raised after a slot is stored; cleared by the take that takes it.
    std::atomic<bool> audioWritten { false };
};

template <typename Apply>
void EngineWriteQueue::takeAudioWrites(Apply&& apply)
{
    if (!audioWritten.exchange(false, std::memory_order_acquire))
        return;
    for (std::size_t i = 0; i < audioTargets.size(); ++i) {
        // A relaxed look first: most slots have nothing.
        if (audioSlots[i].load(std::memory_order_relaxed) == 0)
            continue;
        const std::uint64_t word = audioSlots[i].exchange(0, std::memory_order_acquire);
        if ((word & kAudioPending) != 0)
            apply(audioTargets[i].field, audioTargets[i].group, static_cast<std::uint32_t>(word));
    }
}
