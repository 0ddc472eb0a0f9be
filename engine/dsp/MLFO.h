#pragma once

#include <cstdint>

// The instrument's table-driven low-frequency oscillator. The phase is 8.24
// fixed point: the top 8 bits index one 256-entry cycle of the waveform, the
// low 24 bits interpolate to the next entry; one cycle is 2^32.
//
// No lock: the render ticks it on the audio thread while settings
// application may rewrite the table and increment on another thread; a tick
// may then mix an old and a new entry for one sample.
class MLFO {
public:
    static constexpr int kTableLength = 256;
    static constexpr float kDefaultRate = 44100.0f;
    static constexpr float kDefaultFrequency = 3.0f;

    MLFO();
    virtual ~MLFO() = default;

    // A raw LfoWaveform code; other values keep the current table. The phase is kept.
    void setWaveform(int type);
    // The rate the next setFrequency computes for; 0 or less means 44,100.
    void setSampleRate(float rate);
    // Negative frequencies run backwards. A value whose increment is not a
    // finite number in the 64-bit range (NaN, infinity, absurd values from a
    // file) stops the oscillator.
    void setFrequency(float hz);

    // One output sample: the value at the phase before the step.
    // Audio thread: no allocation, no locks.
    float tick()
    {
        const std::uint32_t at = phase;
        phase = at + increment;
        const std::uint32_t index = at >> 24;
        const float fraction = static_cast<float>(at & 0xFFFFFFu) * (1.0f / 16777216.0f);
        return (1.0f - fraction) * table[index] + fraction * table[index + 1];
    }

    // count ticks into out: the same values as count calls of tick(), four
    // at a time where the processor has the lanes. Audio thread: no
    // allocation, no locks.
    void tickBlock(float* out, int count);
    // count ticks (at least one) of which only the last value is wanted:
    // returns it. Audio thread: no allocation, no locks.
    float skipTicks(int count)
    {
        phase += static_cast<std::uint32_t>(count - 1) * increment;
        return tick();
    }

    float rateBase;
    std::uint32_t phase;
    std::uint32_t increment;
    float table[kTableLength + 1];  // the last entry closes the cycle for interpolation
    float value;                    // last output, stored by the render
};
