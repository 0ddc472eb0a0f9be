/*
 * Points the platform millisecond clock at one file-scope value, which set and advance change and
 * reads see at once. The destructor hands the hook nullptr. Every live ManualClock reads and
 * writes that same value.
 */
#include "support/ManualClock.h"

#include "platform/MillisecondClock.h"

namespace kovwin::test {

namespace {

double currentMs = 0.0;

double readManualClock()
{
    return currentMs;
}

} // namespace

ManualClock::ManualClock(double startMs)
{
    currentMs = startMs;
    platform::setMillisecondClockForTesting(&readManualClock);
}

ManualClock::~ManualClock()
{
    platform::setMillisecondClockForTesting(nullptr);
}

void ManualClock::set(double ms)
{
    currentMs = ms;
}

void ManualClock::advance(double ms)
{
    currentMs += ms;
}

} // namespace kovwin::test
