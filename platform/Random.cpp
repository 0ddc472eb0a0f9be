/*
 * A process-wide generator over one shared atomic state: seeding stores the state, and each draw
 * advances it by a fixed step and mixes the new state.
 */
#include "platform/Random.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<std::uint64_t> state { 0x9E3779B97F4A7C15ull };
std::atomic<bool> seeded { false };

// splitmix64: one atomic add per value keeps it lock-free across threads.
std::uint64_t mix(std::uint64_t z)
{
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
} // namespace

void seedRandomOnce(std::uint64_t seed)
{
    bool expected = false;
    if (seeded.compare_exchange_strong(expected, true))
        state.store(seed, std::memory_order_relaxed);
}

void seedRandomForTesting(std::uint64_t seed)
{
    seeded.store(true);
    state.store(seed, std::memory_order_relaxed);
}

std::int32_t nextRandom()
{
    // fetch_add hands each concurrent caller a different state.
    const auto s = state.fetch_add(0x9E3779B97F4A7C15ull, std::memory_order_relaxed) + 0x9E3779B97F4A7C15ull;
    // Keeping the top 31 bits of the mixed value makes the result non-negative.
    return static_cast<std::int32_t>(mix(s) >> 33);
}

} // namespace platform
