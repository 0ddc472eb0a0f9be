#pragma once

#include <cstddef>

namespace kovwin::host {

// Whether this build counts mallocs: the host defines the C allocator's
// entry points itself on glibc, where they take the place of libc's for the
// loaded bundle too. Not under the sanitizers, whose runtimes own malloc, nor
// on Windows, where a module keeps its own C runtime's.
bool canCountMallocs();

// [any thread] Counts the malloc, calloc and realloc calls the calling
// thread makes, in the host or in any module it loaded, while alive (none
// where canCountMallocs is false). Shows that the bundle's audio thread
// allocates nothing.
class ScopedMallocCount {
public:
    ScopedMallocCount();
    ~ScopedMallocCount();
    ScopedMallocCount(const ScopedMallocCount&) = delete;
    ScopedMallocCount& operator=(const ScopedMallocCount&) = delete;

    std::size_t calls() const;

private:
    std::size_t startCount;
    bool previouslyCounting;
};

} // namespace kovwin::host
