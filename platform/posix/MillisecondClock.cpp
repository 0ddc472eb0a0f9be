/*
 * Reports whole milliseconds of the steady clock, or, once a test installs a clock function, that
 * function's answer instead.
 */
#include "platform/MillisecondClock.h"

#include <atomic>
#include <chrono>
#include <cmath>

namespace platform {

namespace {
std::atomic<ClockFunction> testClock { nullptr };
}

double millisecondClock()
{
    if (auto clock = testClock.load(std::memory_order_acquire))
        return clock();
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // Flooring drops the fraction, so 1234.7 ms reads as 1234.
    return std::floor(std::chrono::duration<double, std::milli>(now).count());
}

void setMillisecondClockForTesting(ClockFunction clock)
{
    testClock.store(clock, std::memory_order_release);
}

} // namespace platform
