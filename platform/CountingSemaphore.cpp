#include "platform/CountingSemaphore.h"

#include <chrono>

namespace platform {

CountingSemaphore::CountingSemaphore(int initialCount, int maximumCount)
    : current(initialCount < 0 ? 0 : initialCount), maximum(maximumCount)
{
    if (current > maximum)
        current = maximum;
}

bool CountingSemaphore::post()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (current >= maximum)
            return false;
        ++current;
    }
    available.notify_one();
    return true;
}

void CountingSemaphore::wait()
{
    std::unique_lock<std::mutex> lock(mutex);
    available.wait(lock, [this] { return current > 0; });
    --current;
}

bool CountingSemaphore::waitFor(int milliseconds)
{
    std::unique_lock<std::mutex> lock(mutex);
    if (!available.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return current > 0; }))
        return false;
    --current;
    return true;
}

bool CountingSemaphore::tryWait()
{
    std::lock_guard<std::mutex> lock(mutex);
    if (current == 0)
        return false;
    --current;
    return true;
}

int CountingSemaphore::count() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return current;
}

} // namespace platform
