#pragma once

#include <cstdint>

namespace platform {

// The process's own pseudo-random generator for zone choice, kept apart from
// the C runtime's rand() so that a host's use of rand() cannot disturb it.
// Lock-free and safe to call from several audio threads.

// Seeds the generator unless it has already been seeded in this process.
void seedRandomOnce(std::uint64_t seed);
// Seeds the generator unconditionally (tests use it for reproducible choices).
void seedRandomForTesting(std::uint64_t seed);
// The next value, uniform in [0, 2^31 - 1].
std::int32_t nextRandom();

} // namespace platform
