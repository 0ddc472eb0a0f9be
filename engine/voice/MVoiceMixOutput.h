#pragma once

#if defined(__SSE2__)
#include "engine/voice/MVoiceStretch.h"

#include <emmintrin.h>

// Adds four voice frames into the output pair from `frame` on: ab and cd hold
// [left, right] of frames 0, 1 and 2, 3; each value is multiplied by the
// master gain, then by the pan gain, as the sample-by-sample loop does.
// Baseline instructions only: the AVX2 pass includes this before switching
// its target, so one compiled form serves both.
inline void addFourFrames(__m128 ab, __m128 cd, const MVoiceStretch& stretch, int frame, float* outLeft,
                          float* outRight)
{
    const __m128 gain = _mm_loadu_ps(stretch.gain + frame);
    const __m128 left = _mm_mul_ps(_mm_mul_ps(_mm_shuffle_ps(ab, cd, _MM_SHUFFLE(2, 0, 2, 0)), gain),
                                   _mm_loadu_ps(stretch.panGainLeft + frame));
    const __m128 right = _mm_mul_ps(_mm_mul_ps(_mm_shuffle_ps(ab, cd, _MM_SHUFFLE(3, 1, 3, 1)), gain),
                                    _mm_loadu_ps(stretch.panGainRight + frame));
    _mm_storeu_ps(outLeft + frame, _mm_add_ps(_mm_loadu_ps(outLeft + frame), left));
    _mm_storeu_ps(outRight + frame, _mm_add_ps(_mm_loadu_ps(outRight + frame), right));
}
#endif
