#include "MallocCount.h"

#include <cstdlib>

// GCC names the sanitizers with macros, clang with __has_feature.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KOVWIN_MALLOC_OWNED_BY_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KOVWIN_MALLOC_OWNED_BY_SANITIZER 1
#endif
#endif

#if defined(__GLIBC__) && !defined(KOVWIN_MALLOC_OWNED_BY_SANITIZER)
#define KOVWIN_COUNTS_MALLOCS 1
#endif

namespace {
// Plain thread-locals of the executable: reading them never allocates.
thread_local bool counting = false;
thread_local std::size_t mallocCalls = 0;
} // namespace

#ifdef KOVWIN_COUNTS_MALLOCS
// glibc's own allocator under its internal names; free stays libc's.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);

// Exported (the host's sources are built with hidden visibility), so the
// dynamic linker binds every module's calls here.
__attribute__((visibility("default"))) void* malloc(std::size_t size) noexcept
{
    if (counting)
        ++mallocCalls;
    return __libc_malloc(size);
}

__attribute__((visibility("default"))) void* calloc(std::size_t count, std::size_t size) noexcept
{
    if (counting)
        ++mallocCalls;
    return __libc_calloc(count, size);
}

__attribute__((visibility("default"))) void* realloc(void* block, std::size_t size) noexcept
{
    if (counting)
        ++mallocCalls;
    return __libc_realloc(block, size);
}
}
#endif

namespace kovwin::host {

bool canCountMallocs()
{
#ifdef KOVWIN_COUNTS_MALLOCS
    return true;
#else
    return false;
#endif
}

ScopedMallocCount::ScopedMallocCount()
    : startCount(mallocCalls), previouslyCounting(counting)
{
    counting = true;
}

ScopedMallocCount::~ScopedMallocCount() { counting = previouslyCounting; }

std::size_t ScopedMallocCount::calls() const { return mallocCalls - startCount; }

} // namespace kovwin::host
