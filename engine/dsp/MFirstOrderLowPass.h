#pragma once

#include "engine/dsp/MAudioBlock.h"

// First-order low-pass (bilinear transform), single precision. The amplifier
// runs it at eight times the base rate as its anti-aliasing filter.
class MFirstOrderLowPass {
public:
    MFirstOrderLowPass();

    // Sets the coefficients and clears the state.
    void design(float cutoff, float rate);

    // No prepare of its own: a design carries the rate.

    // Clears the last input and output; the coefficients stay.
    void reset() noexcept { x1 = y1 = 0.0f; }

    // Audio thread: no allocation, no locks.
    void process(const MMonoBlock& block) noexcept
    {
        for (int i = 0; i < block.frames; ++i) {
            const float v = block.samples[i];
            const float w = (b0 * v + b1 * x1) - a1 * y1;
            x1 = v;
            y1 = w;
            block.samples[i] = w;
        }
    }

    float coefficientB0() const { return b0; }
    float coefficientB1() const { return b1; }
    float coefficientA1() const { return a1; }

private:
    float b0 = 0.0f, b1 = 0.0f, a1 = 0.0f;
    float x1 = 0.0f, y1 = 0.0f;
};
