#pragma once

#include <array>
#include <atomic>
#include <cstdint>

// The requests of one streaming voice (its note starts), in the order they
// were made.
// The audio thread is the only producer and the streaming thread the only
// consumer, so a wait-free ring serves each request exactly once and in order
// (a single request slot would let a second request overwrite the first
// before it was served). Only the consumer advances the read index. Request
// is a small trivially copyable value.
template <typename Request>
class StreamRequestQueue {
public:
    // When the streaming thread is 16 requests behind, the audio is already
    // wrong, and further requests are dropped (push returns false) rather
    // than overwrite unserved ones.
    static constexpr std::uint32_t kCapacity = 16;

    // Audio thread.
    bool push(const Request& request)
    {
        const std::uint32_t tail = writeIndex.load(std::memory_order_relaxed);
        if (tail - readIndex.load(std::memory_order_acquire) >= kCapacity)
            return false;
        slots[tail % kCapacity] = request;
        writeIndex.store(tail + 1, std::memory_order_release);
        return true;
    }

    // Streaming thread: the oldest request, or false when none is pending.
    bool pop(Request& request)
    {
        const std::uint32_t head = readIndex.load(std::memory_order_relaxed);
        if (head == writeIndex.load(std::memory_order_acquire))
            return false;
        request = slots[head % kCapacity];
        readIndex.store(head + 1, std::memory_order_release);
        return true;
    }

    // Drops every pending request, as the consumer: only while the streaming
    // thread is kept out and the audio thread makes no requests (a load).
    void clear() { readIndex.store(writeIndex.load(std::memory_order_acquire), std::memory_order_release); }

    int pending() const
    {
        return static_cast<int>(writeIndex.load(std::memory_order_acquire) - readIndex.load(std::memory_order_acquire));
    }

private:
    std::array<Request, kCapacity> slots {};
    std::atomic<std::uint32_t> writeIndex { 0 };
    std::atomic<std::uint32_t> readIndex { 0 };
};
