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
};
