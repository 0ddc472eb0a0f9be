// The voices' mixing pass in AVX2 lanes, for processors that have them. Only
// the functions after the target switch below use AVX2; everything included
// before it is compiled for the baseline processor.
#include "engine/voice/MVoiceMixAvx2.h"

#if KOVWIN_VOICE_AVX2

#include "engine/dsp/FloatLanes.h"
#include "engine/dsp/SampleScales.h"
#include "engine/settings/MInstrumentSettings.h"
#include "engine/voice/MVoiceRunValues.h"
#include "engine/voice/MVoiceMixOutput.h"
#include "engine/voice/MVoiceStretch.h"

#include <atomic>
#include <cstring>
#include <immintrin.h>

namespace {
std::atomic<bool> avx2Allowed{true};
}

bool voiceMixAvx2Available()
{
    static const bool available = __builtin_cpu_supports("avx2");
    return available && avx2Allowed.load(std::memory_order_relaxed);
}

void allowVoiceMixAvx2ForTesting(bool allowed)
{
    avx2Allowed.store(allowed, std::memory_order_relaxed);
}

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#include "engine/dsp/Interpolation.h"

namespace {

// Stereo frames i - 1 .. i + 2 from frame i - 1 on, left and right
// interleaved: frames i - 1 and i in the low half, i + 1 and i + 2 in the high.
inline __m256 loadFourFrames(const std::int16_t* x)
{
    const __m256i values = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x)));
    return _mm256_mul_ps(_mm256_cvtepi32_ps(values), _mm256_set1_ps(kInt16Scale));
}

inline __m256 loadFourFrames(const float* x)
{
    return _mm256_loadu_ps(x);
}

// [a, b, c, d] as [a, a, b, b, c, c, d, d]: one value per frame for both channels.
inline __m256 perChannel(__m128 values)
{
    return _mm256_set_m128(_mm_unpackhi_ps(values, values), _mm_unpacklo_ps(values, values));
}

// Mono samples i - 1 .. i + 2 of two frames: from a on in the low half,
// from b on in the high half.
inline __m256 loadTwoFrames(const std::int16_t* a, const std::int16_t* b)
{
    const __m128i values = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)),
                                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b)));
    return _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(values)), _mm256_set1_ps(kInt16Scale));
}

inline __m256 loadTwoFrames(const float* a, const float* b)
{
    return _mm256_set_m128(_mm_loadu_ps(b), _mm_loadu_ps(a));
}

// Four positions' fractions, as the scalar pass takes them; positions are at
// least 1 here, so truncation is the floor.
inline __m128 fractions(__m256d at)
{
    return _mm256_cvtpd_ps(_mm256_sub_pd(at, _mm256_round_pd(at, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC)));
}

inline bool allInside(__m256d at, double directLimit)
{
    const __m256d inside = _mm256_and_pd(_mm256_cmp_pd(at, _mm256_set1_pd(1.0), _CMP_GE_OQ),
                                         _mm256_cmp_pd(at, _mm256_set1_pd(directLimit), _CMP_LT_OQ));
    return _mm256_movemask_pd(inside) == 0xF;
}

// Four mono values with their frames' smoothed gains (interleaved left and
// right from `gains` on), in double precision: the left and the right values.
inline void withGains(__m128 values, const double* gains, __m128& left, __m128& right)
{
    const __m256d early = _mm256_loadu_pd(gains);
    const __m256d late = _mm256_loadu_pd(gains + 4);
    // Frames 0, 2 | 1, 3 after the unpack; 0, 1, 2, 3 after the permute.
    const __m256d gainsLeft = _mm256_permute4x64_pd(_mm256_unpacklo_pd(early, late), _MM_SHUFFLE(3, 1, 2, 0));
    const __m256d gainsRight = _mm256_permute4x64_pd(_mm256_unpackhi_pd(early, late), _MM_SHUFFLE(3, 1, 2, 0));
    const __m256d wide = _mm256_cvtps_pd(values);
    left = _mm256_cvtpd_ps(_mm256_mul_pd(wide, gainsLeft));
    right = _mm256_cvtpd_ps(_mm256_mul_pd(wide, gainsRight));
}

// Adds eight frames into the output pair from `frame` on, each value times
// the master gain, then the pan gain, as the sample-by-sample loop does.
inline void addEightFrames(__m256 left, __m256 right, const MVoiceStretch& stretch, int frame, float* outLeft,
                           float* outRight)
{
    const __m256 gain = _mm256_loadu_ps(stretch.gain + frame);
    left = _mm256_mul_ps(_mm256_mul_ps(left, gain), _mm256_loadu_ps(stretch.panGainLeft + frame));
    right = _mm256_mul_ps(_mm256_mul_ps(right, gain), _mm256_loadu_ps(stretch.panGainRight + frame));
    _mm256_storeu_ps(outLeft + frame, _mm256_add_ps(_mm256_loadu_ps(outLeft + frame), left));
    _mm256_storeu_ps(outRight + frame, _mm256_add_ps(_mm256_loadu_ps(outRight + frame), right));
}

// Eight mono values with held gains, in double precision: the left and the
// right values; one product serves both when the gains are the same.
inline void withHeldGains(__m256 values, __m256d gainLeft, __m256d gainRight, bool sameGains, __m256& left,
                          __m256& right)
{
    const __m256d early = _mm256_cvtps_pd(_mm256_castps256_ps128(values));
    const __m256d late = _mm256_cvtps_pd(_mm256_extractf128_ps(values, 1));
    left = _mm256_set_m128(_mm256_cvtpd_ps(_mm256_mul_pd(late, gainLeft)),
                           _mm256_cvtpd_ps(_mm256_mul_pd(early, gainLeft)));
    right = sameGains ? left
                      : _mm256_set_m128(_mm256_cvtpd_ps(_mm256_mul_pd(late, gainRight)),
                                        _mm256_cvtpd_ps(_mm256_mul_pd(early, gainRight)));
}

} // namespace

template <typename Sample, InterpolationType Interpolation>
int mixMonoFramesAvx2(const MVoiceRunValues& run, int runFirst, int frame, int end, const Sample* data,
                      double directLimit, const MVoiceStretch& stretch, float* outLeft, float* outRight)
{
    // Held levels and gains stay in registers: fewer loads and shuffles.
    const bool held = run.levelsHeld;
    const __m256 heldLevel = _mm256_set1_ps(run.heldLevel);
    const __m256d heldLeft = _mm256_set1_pd(run.heldGainLeft);
    const __m256d heldRight = _mm256_set1_pd(run.heldGainRight);
    const bool sameGains = std::memcmp(&run.heldGainLeft, &run.heldGainRight, sizeof(double)) == 0;
    // Gains of exactly 1 (a zone at unity: centre, 0 dB, full velocity)
    // leave every value as it is, through the double precision and back.
    const bool unitGains = held && run.heldGainLeft == 1.0 && run.heldGainRight == 1.0;
    for (; frame + 8 <= end; frame += 8) {
        const int k = frame - runFirst;
        const __m256d atLow = _mm256_loadu_pd(run.position + k);
        const __m256d atHigh = _mm256_loadu_pd(run.position + k + 4);
        if (!allInside(atLow, directLimit) || !allInside(atHigh, directLimit))
            break;
        const __m256 t = _mm256_set_m128(fractions(atHigh), fractions(atLow));
        const Sample* x[8];
        for (int j = 0; j < 8; ++j)
            x[j] = data + (static_cast<std::int64_t>(run.position[k + j]) - 1);
        // Rows of frames j and j + 4, transposed within each half into the
        // columns xm1 .. x2 of frames 0 .. 3 (low) and 4 .. 7 (high).
        const __m256 a = loadTwoFrames(x[0], x[4]);
        const __m256 b = loadTwoFrames(x[1], x[5]);
        const __m256 c = loadTwoFrames(x[2], x[6]);
        const __m256 d = loadTwoFrames(x[3], x[7]);
        const __m256 abEarly = _mm256_unpacklo_ps(a, b);
        const __m256 abLate = _mm256_unpackhi_ps(a, b);
        const __m256 cdEarly = _mm256_unpacklo_ps(c, d);
        const __m256 cdLate = _mm256_unpackhi_ps(c, d);
        const __m256 xm1 = _mm256_shuffle_ps(abEarly, cdEarly, _MM_SHUFFLE(1, 0, 1, 0));
        const __m256 x0 = _mm256_shuffle_ps(abEarly, cdEarly, _MM_SHUFFLE(3, 2, 3, 2));
        const __m256 x1 = _mm256_shuffle_ps(abLate, cdLate, _MM_SHUFFLE(1, 0, 1, 0));
        const __m256 x2 = _mm256_shuffle_ps(abLate, cdLate, _MM_SHUFFLE(3, 2, 3, 2));
        __m256 value = interpolateLanes<Interpolation, Avx2Lanes>(t, xm1, x0, x1, x2);
        // A frame at t = 0 is read whole.
        value = _mm256_blendv_ps(value, x0, _mm256_cmp_ps(t, _mm256_setzero_ps(), _CMP_EQ_OQ));
        if (held) {
            value = _mm256_mul_ps(value, heldLevel);
            if (outLeft == nullptr)
                continue;
            __m256 left = value;
            __m256 right = value;
            if (!unitGains)
                withHeldGains(value, heldLeft, heldRight, sameGains, left, right);
            addEightFrames(left, right, stretch, frame, outLeft, outRight);
            continue;
        }
        value = _mm256_mul_ps(value, _mm256_loadu_ps(run.level + k));
        if (outLeft == nullptr)
            continue;
        __m128 earlyLeft, earlyRight, lateLeft, lateRight;
        withGains(_mm256_castps256_ps128(value), run.gains + 2 * k, earlyLeft, earlyRight);
        withGains(_mm256_extractf128_ps(value, 1), run.gains + 2 * k + 8, lateLeft, lateRight);
        addEightFrames(_mm256_set_m128(lateLeft, earlyLeft), _mm256_set_m128(lateRight, earlyRight), stretch, frame,
                       outLeft, outRight);
    }
    return frame;
}

template <typename Sample, InterpolationType Interpolation>
int mixStereoFramesAvx2(const MVoiceRunValues& run, int runFirst, int frame, int end, const Sample* data,
                        double directLimit, const MVoiceStretch& stretch, float* outLeft, float* outRight)
{
    const __m256d lowest = _mm256_set1_pd(1.0);
    const __m256d limit = _mm256_set1_pd(directLimit);
    for (; frame + 4 <= end; frame += 4) {
        const int k = frame - runFirst;
        const __m256d at = _mm256_loadu_pd(run.position + k);
        const __m256d inside = _mm256_and_pd(_mm256_cmp_pd(at, lowest, _CMP_GE_OQ), _mm256_cmp_pd(at, limit, _CMP_LT_OQ));
        if (_mm256_movemask_pd(inside) != 0xF)
            break;
        // Positions are at least 1 here: truncation is the floor.
        const __m256d whole = _mm256_round_pd(at, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
        const __m256 t = perChannel(_mm256_cvtpd_ps(_mm256_sub_pd(at, whole)));
        const __m256 a = loadFourFrames(data + (static_cast<std::int64_t>(run.position[k]) - 1) * 2);
        const __m256 b = loadFourFrames(data + (static_cast<std::int64_t>(run.position[k + 1]) - 1) * 2);
        const __m256 c = loadFourFrames(data + (static_cast<std::int64_t>(run.position[k + 2]) - 1) * 2);
        const __m256 d = loadFourFrames(data + (static_cast<std::int64_t>(run.position[k + 3]) - 1) * 2);
        const __m256 abEarly = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(1, 0, 1, 0));
        const __m256 abLate = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 2, 3, 2));
        const __m256 cdEarly = _mm256_shuffle_ps(c, d, _MM_SHUFFLE(1, 0, 1, 0));
        const __m256 cdLate = _mm256_shuffle_ps(c, d, _MM_SHUFFLE(3, 2, 3, 2));
        const __m256 xm1 = _mm256_permute2f128_ps(abEarly, cdEarly, 0x20);
        const __m256 x1 = _mm256_permute2f128_ps(abEarly, cdEarly, 0x31);
        const __m256 x0 = _mm256_permute2f128_ps(abLate, cdLate, 0x20);
        const __m256 x2 = _mm256_permute2f128_ps(abLate, cdLate, 0x31);
        __m256 value = interpolateLanes<Interpolation, Avx2Lanes>(t, xm1, x0, x1, x2);
        // A frame at t = 0 is read whole.
        value = _mm256_blendv_ps(value, x0, _mm256_cmp_ps(t, _mm256_setzero_ps(), _CMP_EQ_OQ));
        value = _mm256_mul_ps(value, perChannel(_mm_loadu_ps(run.level + k)));
        // The smoothed gains apply in double precision.
        const __m128 ab = _mm256_cvtpd_ps(_mm256_mul_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(value)),
                                                        _mm256_loadu_pd(run.gains + 2 * k)));
        const __m128 cd = _mm256_cvtpd_ps(_mm256_mul_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(value, 1)),
                                                        _mm256_loadu_pd(run.gains + 2 * k + 4)));
        if (outLeft == nullptr)
            continue;
        addFourFrames(ab, cd, stretch, frame, outLeft, outRight);
    }
    return frame;
}

#define KOVWIN_MIX_AVX2_FOR(Sample)                                                                                   \
    template int mixStereoFramesAvx2<Sample, InterpolationType::linear>(                                          \
        const MVoiceRunValues&, int, int, int, const Sample*, double, const MVoiceStretch&, float*, float*);       \
    template int mixStereoFramesAvx2<Sample, InterpolationType::hermite>(                                         \
        const MVoiceRunValues&, int, int, int, const Sample*, double, const MVoiceStretch&, float*, float*);       \
    template int mixStereoFramesAvx2<Sample, InterpolationType::optimal>(                                         \
        const MVoiceRunValues&, int, int, int, const Sample*, double, const MVoiceStretch&, float*, float*);       \
    template int mixMonoFramesAvx2<Sample, InterpolationType::linear>(                                            \
        const MVoiceRunValues&, int, int, int, const Sample*, double, const MVoiceStretch&, float*, float*);       \
    template int mixMonoFramesAvx2<Sample, InterpolationType::hermite>(                                           \
        const MVoiceRunValues&, int, int, int, const Sample*, double, const MVoiceStretch&, float*, float*);       \
    template int mixMonoFramesAvx2<Sample, InterpolationType::optimal>(                                           \
        const MVoiceRunValues&, int, int, int, const Sample*, double, const MVoiceStretch&, float*, float*);
KOVWIN_MIX_AVX2_FOR(std::int16_t)
KOVWIN_MIX_AVX2_FOR(float)
#undef KOVWIN_MIX_AVX2_FOR

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
