/*
 * Holds one process-wide hook pointer: the setter stores it, and each fill calls it only when it
 * is non-null.
 */
#include "engine/streaming/StreamFillHook.h"

#include <atomic>

namespace {
std::atomic<StreamFillHook> fillHook { nullptr };
} // namespace

void setStreamFillHookForTesting(StreamFillHook hook)
{
    fillHook.store(hook, std::memory_order_release);
}

void runStreamFillHook(const void* stream)
{
    if (const StreamFillHook hook = fillHook.load(std::memory_order_acquire))
        hook(stream);
}
