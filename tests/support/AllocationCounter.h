#pragma once

#include <cstddef>

namespace kovwin::test {

// Counts the global operator new calls made by the current thread while a
// ScopedAllocationCounter is alive. Used to show that audio-thread code
// (render, voices, effects, convolvers) allocates nothing.
class ScopedAllocationCounter {
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();
    ScopedAllocationCounter(const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator=(const ScopedAllocationCounter&) = delete;

    std::size_t allocations() const;

private:
    std::size_t startCount;
    bool previouslyCounting;
};

} // namespace kovwin::test
