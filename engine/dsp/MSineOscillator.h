#pragma once

#include "engine/dsp/MAudioBlock.h"
#include "engine/dsp/MStageSetup.h"

#include <cmath>

// Sine oscillator for the chorus sweeps, single precision.
class MSineOscillator {
public:
    MSineOscillator(float frequencyHz, double rateHz);

    // Runs at the setup's rate (held in single precision), frequency and
    // phase kept.
    void prepare(const MStageSetup& setup);
    // Phase back to 0; frequency and rate stay.
    void reset() noexcept { phase = 0.0f; }

    // Audio thread: no allocation, no locks. A generator: replaces the block
    // with the next frames values, each sin(phase) before the phase advances.
    void process(const MMonoBlock& block) noexcept
    {
        for (int i = 0; i < block.frames; ++i) {
            block.samples[i] = std::sin(phase);
            phase += increment;
            if (!(phase < twoPi && phase >= 0.0f))
                wrapPhase();
        }
    }

    void setFrequency(float hz);

    float frequency() const { return frequencyHz; }
    float sampleRate() const { return rate; }
    float phaseRadians() const { return phase; }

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
