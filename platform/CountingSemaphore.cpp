/*
 * The platform-independent half: it clamps the initial count and posts lock-free, raising the
 * shared count before it signals the system semaphore.
 */
#include "platform/CountingSemaphore.h"

namespace platform {

int CountingSemaphore::initialWithin(int initialCount, int maximumCount)
{
    const int initial = initialCount < 0 ? 0 : initialCount;
    return initial > maximumCount ? maximumCount : initial;
}

bool CountingSemaphore::post()
{
    int seen = current.load(std::memory_order_relaxed);
    do {
        // A failed exchange reloads seen, so the maximum is checked again against the newest
        // count.
        if (seen >= maximum)
            return false;
    } while (!current.compare_exchange_weak(seen, seen + 1, std::memory_order_acq_rel));
    signalOne();
    return true;
}

int CountingSemaphore::count() const
{
    return current.load(std::memory_order_acquire);
}

} // namespace platform
