#pragma once

#include <cstdint>

// The memory budget of the whole process. Every instance of the plug-in in a
// host shares the machine, so the instruments of all engines together stay
// within one limit: each engine holds the bytes its last load reserved until
// it is cleared, and a load may reserve only what the others leave.
//
// Threads: any. A reservation is one compare-and-swap on the process's
// total, so two loads on two loader threads can never both pass the limit.
class MMemoryBudget {
public:
    // The limit set by setLimit, else half the machine's physical memory
    // (2 GiB when it cannot be read).
    static std::uint64_t limit();
    // 0 restores the default. Lowering it below what is held fails only the
    // loads that follow.
    static void setLimit(std::uint64_t bytes);
    // What all holders hold now.
    static std::uint64_t heldBytes();

    // One engine's share. Its own calls come from one thread at a time (the
    // engine's loading thread, or wherever the engine is cleared).
    class Hold {
    public:
        Hold() = default;
        ~Hold() { releaseAll(); }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

        // Adds bytes to this share when the process stays within its limit;
        // false (nothing added) otherwise.
        bool reserve(std::uint64_t bytes);
        // Gives back bytes reserved earlier (at most what this share holds).
        void release(std::uint64_t bytes);
        void releaseAll() { release(held); }
        std::uint64_t bytes() const { return held; }

    private:
        std::uint64_t held = 0;
    };
};
