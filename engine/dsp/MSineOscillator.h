#pragma once

#include <cmath>

// Sine oscillator for the chorus sweeps, single precision.
class MSineOscillator {
public:
    MSineOscillator(float frequencyHz, double rateHz);

    // Audio thread: no allocation, no locks. Returns sin(phase), then
    // advances.
    float nextSample() noexcept
    {
        const float value = std::sin(phase);
        phase += increment;
        if (!(phase < twoPi && phase >= 0.0f))
            wrapPhase();
        return value;
    }

    void setFrequency(float hz);
    void setRate(double hz);

    float frequency() const { return frequencyHz; }
    float sampleRate() const { return rate; }
    float phaseRadians() const { return phase; }
    float phaseIncrement() const { return increment; }

private:
    // Ends for any increment: one subtraction in normal use, a remainder for
    // huge or negative steps, and 0 once the phase is no longer finite.
    void wrapPhase() noexcept
    {
        if (phase >= twoPi) {
            phase -= twoPi;
            if (phase < twoPi)
                return;
        }
        phase = std::isfinite(phase) ? std::fmod(phase, twoPi) : 0.0f;
        if (phase < 0.0f)
            phase += twoPi;
    }

    void updateIncrement() { increment = frequencyHz * twoPi / rate; }

    float twoPi;
    float frequencyHz;
    float phase = 0.0f;
    float rate;
    float increment = 0.0f;
};
