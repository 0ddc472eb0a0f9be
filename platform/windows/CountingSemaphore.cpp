#include "platform/CountingSemaphore.h"

#include <windows.h>

namespace platform {

// The shared count already keeps every post within the maximum; Win32 only
// insists on a maximum of at least one.
CountingSemaphore::CountingSemaphore(int initialCount, int maximumCount)
    : current(0), maximum(maximumCount < 0 ? 0 : maximumCount)
{
    const int initial = initialWithin(initialCount, maximum);
    handle = CreateSemaphoreW(nullptr, initial, maximum < 1 ? 1 : maximum, nullptr);
    current.store(initial);
}

CountingSemaphore::~CountingSemaphore()
{
    if (handle != nullptr)
        CloseHandle(handle);
}

void CountingSemaphore::signalOne()
{
    ReleaseSemaphore(handle, 1, nullptr);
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

} // namespace platform
