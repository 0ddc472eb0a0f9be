/*
 * The POSIX half of the semaphore, over an unnamed sem_t: each successful wait lowers the shared
 * count only after the semaphore has been taken.
 */
#include "platform/CountingSemaphore.h"

#include <cerrno>
#include <ctime>

namespace platform {

CountingSemaphore::CountingSemaphore(int initialCount, int maximumCount)
    : current(0), maximum(maximumCount < 0 ? 0 : maximumCount)
{
    const int initial = initialWithin(initialCount, maximum);
    sem_init(&handle, 0, static_cast<unsigned>(initial));
    current.store(initial);
}

CountingSemaphore::~CountingSemaphore()
{
    sem_destroy(&handle);
}

void CountingSemaphore::signalOne()
{
    sem_post(&handle);
}

void CountingSemaphore::wait()
{
    // A wait broken by a signal is retried; any other error returns without lowering the count.
    while (sem_wait(&handle) != 0) {
        if (errno != EINTR)
            return;
    }
    current.fetch_sub(1, std::memory_order_acq_rel);
}

bool CountingSemaphore::waitFor(int milliseconds)
{
    timespec deadline {};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    // A negative time-out is treated as 0.
    const long ms = milliseconds < 0 ? 0 : milliseconds;
    deadline.tv_sec += ms / 1000;
    deadline.tv_nsec += (ms % 1000) * 1000000L;
    // Carries nanoseconds over into seconds: 700 ms already in tv_nsec plus 500 ms gives 1.2e9,
    // stored as one more second and 200 ms.
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    while (sem_clockwait(&handle, CLOCK_MONOTONIC, &deadline) != 0) {
        if (errno != EINTR)
            return false;
    }
    current.fetch_sub(1, std::memory_order_acq_rel);
    return true;
}

bool CountingSemaphore::tryWait()
{
    while (sem_trywait(&handle) != 0) {
        if (errno != EINTR)
            return false;
    }
    current.fetch_sub(1, std::memory_order_acq_rel);
    return true;
}

} // namespace platform
