/*
 * Scopes nest on each thread: a new scope saves the thread's current flag, and its destructor
 * restores it.
 */
#include "engine/files/AbandonableReads.h"

namespace {
thread_local const std::atomic<bool>* abandonFlag = nullptr;
} // namespace

AbandonableReadsScope::AbandonableReadsScope(const std::atomic<bool>* abandon) : previous(abandonFlag)
{
    abandonFlag = abandon;
}

AbandonableReadsScope::~AbandonableReadsScope()
{
    abandonFlag = previous;
}

bool readsAbandoned()
{
    // With no scope named on this thread, reads always run.
    return abandonFlag != nullptr && abandonFlag->load(std::memory_order_relaxed);
}

std::size_t readUnlessAbandoned(void* destination, std::size_t bytes, std::FILE* file)
{
    if (readsAbandoned())
        return 0;
    return std::fread(destination, 1, bytes, file);
}
