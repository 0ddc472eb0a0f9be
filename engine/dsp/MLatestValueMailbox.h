#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <thread>
#include <type_traits>

// Hands the latest value of T from any number of writer threads to one
// reader thread without a lock the reader could wait on. Writers fill a free
// slot and swap it in as the pending one (the slot it replaces is freed);
// the reader swaps the pending slot out, copies it and frees it. A slot
// belongs to exactly one party at a time (a writer filling it, the pending
// mark, or the reader copying it), recorded in one bit of `busy`.
//
// With at most kSlots - 2 writers publishing at the same moment a writer
// always finds a free slot at once; past that it yields until one frees.
// The reader never waits and never allocates. The effects chain publishes
// from the render and from the host's preparation call, which never overlap,
// so its writer on the audio thread never yields either.
template <typename T, int kSlots = 8>
class MLatestValueMailbox {
    static_assert(std::is_trivially_copyable_v<T>, "slots are copied while other threads run");
    static_assert(kSlots >= 3 && kSlots <= 32, "one busy bit per slot");

public:
    // Any thread.
    void publish(const T& value)
    {
        const int slot = claimFreeSlot();
        slots[slot] = value;
        const int replaced = pending.exchange(slot, std::memory_order_acq_rel);
        if (replaced >= 0)
            freeSlot(replaced);
    }

    // The reader thread only: no allocation, no waiting. Copies the latest
    // published value into out and returns true when there is a new one.
    bool take(T& out) noexcept
    {
        if (pending.load(std::memory_order_relaxed) < 0)
            return false;
        const int slot = pending.exchange(-1, std::memory_order_acq_rel);
        if (slot < 0)
            return false;
        out = slots[slot];
        freeSlot(slot);
        return true;
    }

private:
    int claimFreeSlot()
    {
        for (;;) {
            std::uint32_t taken = busy.load(std::memory_order_relaxed);
            for (int slot = 0; slot < kSlots; ++slot) {
                const std::uint32_t bit = 1u << slot;
                if ((taken & bit) != 0)
                    continue;
                if (busy.compare_exchange_weak(taken, taken | bit, std::memory_order_acquire,
                                               std::memory_order_relaxed))
                    return slot;
                slot = -1; // `taken` was refreshed: scan again
            }
            std::this_thread::yield();
        }
    }

    void freeSlot(int slot) noexcept { busy.fetch_and(~(1u << slot), std::memory_order_release); }

    std::array<T, kSlots> slots{};
    std::atomic<std::uint32_t> busy{0};
    std::atomic<int> pending{-1};
};
