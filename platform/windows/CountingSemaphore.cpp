#include "platform/CountingSemaphore.h"

#include <windows.h>

namespace platform {

// The Win32 semaphore keeps its own maximum, but a post past it fails without
// telling the waiter's count apart from a real error; the atomic count keeps
// the same drop rule as on the other systems.
CountingSemaphore::CountingSemaphore(int initialCount, int maximumCount)
    : current(0), maximum(maximumCount < 1 ? 1 : maximumCount)
{
    int initial = initialCount < 0 ? 0 : initialCount;
    if (initial > maximum)
        initial = maximum;
    handle = CreateSemaphoreW(nullptr, initial, maximum, nullptr);
    current.store(initial);
}

CountingSemaphore::~CountingSemaphore()
{
    if (handle != nullptr)
        CloseHandle(handle);
}

bool CountingSemaphore::post()
{
    int seen = current.load(std::memory_order_relaxed);
    do {
        if (seen >= maximum)
            return false;
    } while (!current.compare_exchange_weak(seen, seen + 1, std::memory_order_acq_rel));
    ReleaseSemaphore(handle, 1, nullptr);
    return true;
}

void CountingSemaphore::wait()
{
    if (WaitForSingleObject(handle, INFINITE) == WAIT_OBJECT_0)
        current.fetch_sub(1, std::memory_order_acq_rel);
}

bool CountingSemaphore::waitFor(int milliseconds)
{
    const DWORD timeout = milliseconds < 0 ? 0 : static_cast<DWORD>(milliseconds);
    if (WaitForSingleObject(handle, timeout) != WAIT_OBJECT_0)
        return false;
    current.fetch_sub(1, std::memory_order_acq_rel);
    return true;
}

bool CountingSemaphore::tryWait()
{
    return waitFor(0);
}

int CountingSemaphore::count() const
{
    return current.load(std::memory_order_acquire);
}

} // namespace platform
