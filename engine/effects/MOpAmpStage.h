#pragma once

#include "engine/dsp/MAudioBlock.h"

#include <cmath>

// The amplifier's non-inverting op-amp gain stage: the bilinear transform of
// H(s) = 1 + s*C1*R2 / ((1 + s*C1*R1) * (1 + s*C2*R2)), gain 1 at DC and
// about 1 + R2/R1 in the pass band. The drive sets R1. Designed in double
// precision, run in single precision at the oversampled rate.
class MOpAmpStage {
public:
    struct Coefficients {
        float n0 = 0.0f, n1 = 0.0f, n2 = 0.0f; // numerator
        float d0 = 0.0f, d1 = 0.0f, d2 = 0.0f; // denominator (not normalised)
    };

    // Drives above 1 would move a pole into the right half-plane: callers
    // keep the drive in [0, 1]. Leaves the filter state as it is.
    void design(float drive, double oversampledRate);

    // No prepare of its own: a design carries the rate.

    // Clears the last two inputs and outputs; the coefficients stay.
    void reset() noexcept { x1 = x2 = y1 = y2 = 0.0f; }

    // Audio thread: no allocation, no locks. Replaces each sample with the
    // unlimited output. A state that is no longer finite (hostile input) is
    // cleared, and that sample gives 0, so that one bad sample cannot
    // silence the stage for good.
    void process(const MMonoBlock& block) noexcept
    {
        for (int i = 0; i < block.frames; ++i) {
            const float u = block.samples[i];
            const float y = ((c.n1 * x1 + c.n0 * u) + c.n2 * x2 - c.d1 * y1 - c.d2 * y2) / c.d0;
            if (!std::isfinite(y)) {
                reset();
                block.samples[i] = 0.0f;
                continue;
            }
            x2 = x1;
            x1 = u;
            y2 = y1;
            y1 = y;
            block.samples[i] = y;
        }
    }

    const Coefficients& coefficients() const { return c; }

private:
    Coefficients c;
    float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
};
