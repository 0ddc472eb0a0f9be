#pragma once

#include "engine/dsp/MAudioBlock.h"

// One second-order filter section (Direct Form I, single precision), the
// designs of the classic audio EQ cookbook computed in double precision and
// stored normalised by a0. A design replaces only the coefficients: the
// state carries on across redesigns, type changes and rate changes.
class MBiquad {
public:
    enum Type {
        lowPass = 0,
        highPass = 1,
        bandPassSkirt = 2,  // peak gain equals Q
        bandPassPeak = 3,   // 0 dB peak gain
        notch = 4,
        allPass = 5,
        peaking = 6,
        lowShelf = 7,
        highShelf = 8,
    };

    // Design frequencies are kept to [1 Hz, kMaxFrequencyRatio x rate]: at or
    // above half the rate the section is unstable and its output turns to
    // NaN. 0.49 leaves the 20 kHz top of the cutoff range untouched from
    // 44.1 kHz up.
    static constexpr double kMinFrequency = 1.0;
    static constexpr double kMaxFrequencyRatio = 0.49;

    // A type outside 0 .. 8 or a rate that is not a positive finite number
    // gives a section that passes its input unchanged. gainDb is read by
    // types 6 to 8 only.
    void design(int type, double freq, double rate, double Q, double gainDb);

    // The section has no prepare of its own: a design carries the rate, and
    // a new rate by itself neither redesigns nor clears the section.

    // Clears the last two inputs and outputs; the coefficients stay.
    void reset() noexcept { x1 = x2 = y1 = y2 = 0.0f; }

    // Audio thread: no allocation, no locks. The coefficients and the state
    // are held in locals over the block: the block's samples could alias the
    // members, which would otherwise be stored and reloaded every sample.
    void process(const MMonoBlock& block) noexcept
    {
        MBiquad section = *this;
        for (int i = 0; i < block.frames; ++i)
            block.samples[i] = section.step(block.samples[i]);
        x1 = section.x1;
        x2 = section.x2;
        y1 = section.y1;
        y2 = section.y2;
    }

    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f;
    float a1 = 0.0f, a2 = 0.0f;
    float y1 = 0.0f, y2 = 0.0f;
    float x1 = 0.0f, x2 = 0.0f;

private:
    float step(float x) noexcept
    {
        float y = b1 * x1 + b0 * x;
        y += b2 * x2;
        y -= a1 * y1;
        y -= a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};
