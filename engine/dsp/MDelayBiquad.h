#pragma once

#include "engine/dsp/MAudioBlock.h"

// Second-order low-pass or high-pass section for the delay's wet signal.
// Designed in double precision, run in single precision (Direct Form I).
// A new section has all coefficients and state 0 (it outputs silence).
class MDelayBiquad {
public:
    enum Type { lowPass = 0, highPass = 1 };

    // Keeps the state. gain has no effect on these two types.
    void design(int type, double freq, double rate, double q, double gain);

    // No prepare of its own: a design carries the rate.

    // Clears the last two inputs and outputs; the coefficients stay.
    void reset() noexcept { x1 = x2 = y1 = y2 = 0.0f; }

    // Audio thread: no allocation, no locks.
    void process(const MMonoBlock& block) noexcept
    {
        for (int i = 0; i < block.frames; ++i) {
            const float x = block.samples[i];
            const float y = ((b1 * x1 + b0 * x) + b2 * x2) - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            block.samples[i] = y;
        }
    }

    struct Coefficients {
        float b0, b1, b2, a1, a2;
    };
    Coefficients coefficients() const { return {b0, b1, b2, a1, a2}; }
    float lastOutput() const { return y1; }

private:
    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float y1 = 0.0f, y2 = 0.0f, x1 = 0.0f, x2 = 0.0f;
};
