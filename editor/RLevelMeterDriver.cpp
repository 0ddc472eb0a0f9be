/*
 * Keeps the one process-wide driver, created lazily by getInstance. Its 50 ms timer starts when
 * the first meter registers and stops when the last one leaves, and each tick calls decay on every
 * registered meter.
 */
#include "editor/RLevelMeterDriver.h"

#include "editor/RLevelMeter.h"

RLevelMeterDriver* RLevelMeterDriver::instance = nullptr;

RLevelMeterDriver* RLevelMeterDriver::getInstance()
{
    if (instance == nullptr)
        instance = new RLevelMeterDriver();
    return instance;
}

RLevelMeterDriver* RLevelMeterDriver::getInstanceWithoutCreating()
{
    return instance;
}

RLevelMeterDriver::~RLevelMeterDriver()
{
    {
        const juce::ScopedLock scope(lock);
        meters.clear();
    }
    // Clearing the static pointer makes getInstanceWithoutCreating return null for meters
    // destroyed after shutdown.
    if (instance == this)
        instance = nullptr;
    stopTimer();
}

void RLevelMeterDriver::addMeter(RLevelMeter* meter)
{
    bool wasEmpty = false;
    {
        const juce::ScopedLock scope(lock);
        wasEmpty = meters.isEmpty();
        meters.add(meter);
    }
    if (wasEmpty)
        startTimer(kTickMs);
}

void RLevelMeterDriver::removeMeter(RLevelMeter* meter)
{
    bool nowEmpty = false;
    {
        const juce::ScopedLock scope(lock);
        meters.removeAllInstancesOf(meter);
        nowEmpty = meters.isEmpty();
    }
    if (nowEmpty)
        stopTimer();
}

int RLevelMeterDriver::getNumMeters() const
{
    const juce::ScopedLock scope(lock);
    return meters.size();
}

void RLevelMeterDriver::timerCallback()
{
    // Each index is read under the lock, which is released before decay runs, and the size is
    // re-checked every step. A list that shrinks mid-walk therefore ends the loop instead of
    // reading past its end.
    for (int i = 0;; ++i)
    {
        RLevelMeter* meter = nullptr;
        {
            const juce::ScopedLock scope(lock);
            if (i >= meters.size())
                return;
            meter = meters.getUnchecked(i);
        }
        meter->decay();
    }
}
