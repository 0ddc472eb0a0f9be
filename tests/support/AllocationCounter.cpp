/*
 * Replaces every global operator new and delete so that a thread's allocations can be counted
 * while a ScopedAllocationCounter lives. Each new form goes through one of two counting helpers,
 * backed by malloc or an aligned allocator. Each delete form frees with the release that matches
 * its allocator. The count and its switch are thread_local, so allocations on other threads never
 * move a test's count.
 */
#include "support/AllocationCounter.h"

#include <cstdlib>
#include <new>

#ifdef _WIN32
#include <malloc.h>
#endif

namespace {
// Off until a counter is made, so allocations made before any counter exists are not counted.
thread_local bool counting = false;
thread_local std::size_t allocationCount = 0;

void* countedAllocate(std::size_t size)
{
    if (counting)
        ++allocationCount;
    // A zero-byte request still asks for one byte, so that a null result can only mean failure.
    if (size == 0)
        size = 1;
    if (void* p = std::malloc(size))
        return p;
    throw std::bad_alloc();
}

void* countedAllocateAligned(std::size_t size, std::align_val_t alignment)
{
    if (counting)
        ++allocationCount;
    auto align = static_cast<std::size_t>(alignment);
    if (size == 0)
        size = 1;
    // Rounds the size up to a whole multiple of the alignment, as aligned_alloc requires: 100
    // bytes at alignment 64 become 128.
    size = (size + align - 1) / align * align;
#ifdef _WIN32
    // Windows' C runtime has no aligned_alloc; its aligned blocks need their own free.
    if (void* p = _aligned_malloc(size, align))
#else
    if (void* p = std::aligned_alloc(align, size))
#endif
        return p;
    throw std::bad_alloc();
}

void freeAligned(void* p)
{
#ifdef _WIN32
    _aligned_free(p);
#else
    std::free(p);
#endif
}
} // namespace

void* operator new(std::size_t size) { return countedAllocate(size); }
void* operator new[](std::size_t size) { return countedAllocate(size); }
void* operator new(std::size_t size, std::align_val_t a) { return countedAllocateAligned(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return countedAllocateAligned(size, a); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try { return countedAllocate(size); } catch (...) { return nullptr; }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try { return countedAllocate(size); } catch (...) { return nullptr; }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { freeAligned(p); }
void operator delete[](void* p, std::align_val_t) noexcept { freeAligned(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { freeAligned(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { freeAligned(p); }

namespace kovwin::test {

// Remembers the count and the switch, so a nested counter reports only its own span and puts the
// outer counter's state back when it ends.
ScopedAllocationCounter::ScopedAllocationCounter()
    : startCount(allocationCount), previouslyCounting(counting)
{
    counting = true;
}

ScopedAllocationCounter::~ScopedAllocationCounter() { counting = previouslyCounting; }

std::size_t ScopedAllocationCounter::allocations() const { return allocationCount - startCount; }

} // namespace kovwin::test
