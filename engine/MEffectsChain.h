#pragma once

#include <cstdint>

#include "engine/MInstrumentSettings.h"

// The effects unit of output pair 0: amplifier, cabinet, stereo delay,
// chorus and reverb in that order, each switched by the settings.
class MEffectsChain {
public:
    MEffectsChain() = default;

    // Audio thread: no allocation, no locks.
    void processSample(float& left, float& right);
    void setParameters(const MInstrumentSettings& s);
    void prepare(double sampleRate);
    // Stores the host tempo; tempo-synced delay times follow at the next
    // setParameters.
    void setTempo(float beatsPerMinute, int beatsPerBarValue);

    double rate = 48000.0;
    bool ampOn = false;
    bool delayOn = false;
    bool chorusOn = false;
    bool reverbOn = false;
    bool cabinetOn = false;
    float bpm = 120.0f;
    std::int32_t beatsPerBar = 4;
};
