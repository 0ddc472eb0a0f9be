#pragma once

#include <cstdint>

// Per-sample values of the instrument for one stretch of a block, computed
// before the voices run so that every voice can render the whole stretch in
// one pass. Fixed size: the render splits longer blocks.
struct MRenderScratch {
    static constexpr int kFrames = 256;

    float bendRatio[kFrames];
    bool bending[kFrames];
    float lfoValue[kFrames];
    float lfoPitchFactor[kFrames];
    float gain[kFrames];
    float panGainLeft[kFrames];
    float panGainRight[kFrames];

    // The arrays a stretch with steady bend and gains fills with one value
    // each keep it for the next such stretch: the first heldFrames frames of
    // bendRatio, bending (false), gain, panGainLeft and panGainRight hold
    // `held`, and those of lfoPitchFactor hold heldPitchFactor.
    struct Held {
        float bendRatio;
        float gain;
        float panGainLeft;
        float panGainRight;
    };
    Held held{};
    int heldFrames = 0;
    float heldPitchFactor = 0.0f;
    int heldPitchFactorFrames = 0;
};
