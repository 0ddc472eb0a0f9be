#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class RLevelMeter;

// One timer for every level meter of every editor in the process: each tick
// lowers every registered meter by 1 dB. Created by the first meter, runs
// while at least one meter is registered, deleted at JUCE's shut-down.
// Message thread only; the lock guards the list against re-entry from a
// meter that registers or leaves while the list is walked.
class RLevelMeterDriver : public juce::Timer, public juce::DeletedAtShutdown
{
public:
    static constexpr int kTickMs = 50;

    static RLevelMeterDriver* getInstance();
    static RLevelMeterDriver* getInstanceWithoutCreating();

    ~RLevelMeterDriver() override;

    void addMeter(RLevelMeter* meter);
    void removeMeter(RLevelMeter* meter);
    int getNumMeters() const;

    void timerCallback() override;

private:
    RLevelMeterDriver() = default;

    juce::CriticalSection lock;
    juce::Array<RLevelMeter*> meters;

    static RLevelMeterDriver* instance;

    JUCE_DECLARE_NON_COPYABLE(RLevelMeterDriver)
};
