#include "platform/MillisecondClock.h"

#include <atomic>
#include <cstdint>

#include <windows.h>
#include <mmsystem.h>

namespace platform {

namespace {
std::atomic<ClockFunction> testClock { nullptr };
// The last value handed out, widened to 64 bits: timeGetTime wraps after
// 49.7 days, and a host can run longer than that.
std::atomic<std::uint64_t> lastReading { 0 };
constexpr std::uint64_t kWrap = std::uint64_t(1) << 32;

std::uint64_t widenedTime()
{
    const std::uint32_t now = timeGetTime();
    std::uint64_t previous = lastReading.load(std::memory_order_acquire);
    for (;;) {
        std::uint64_t candidate = (previous & ~(kWrap - 1)) | now;
        if (candidate < previous) {
            // Far behind: the counter wrapped. Slightly behind: another
            // thread read a later time first; never go backwards.
            if (previous - candidate > kWrap / 2)
                candidate += kWrap;
            else
                return previous;
        }
        if (lastReading.compare_exchange_weak(previous, candidate, std::memory_order_acq_rel))
            return candidate;
    }
}
} // namespace

double millisecondClock()
{
    if (auto clock = testClock.load(std::memory_order_acquire))
        return clock();
    return static_cast<double>(widenedTime());
}

void setMillisecondClockForTesting(ClockFunction clock)
{
    testClock.store(clock, std::memory_order_release);
}

} // namespace platform
