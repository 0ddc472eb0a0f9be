// The block path of a voice: a stretch of frames rendered in runs. A run is
// a span in which the voice neither stops nor starts a pending note; within
// it a scalar control pass steps the envelope, the smoothed gains, the pitch
// and the position exactly as renderSample does, and a mixing pass then reads
// and interpolates the frames at the recorded positions. Every value is
// computed with the same operations in the same order as renderSample, so the
// output is the same to the bit.
#include "engine/model/MInstrumentContext.h"
#include "engine/voice/MVoice.h"
#include "engine/voice/MVoiceMixAvx2.h"
#include "engine/voice/MVoiceRunValues.h"
#include "engine/voice/MVoiceSteps.h"
#include "engine/model/MZone.h"
#include "engine/dsp/FloatLanes.h"
#include "engine/dsp/Interpolation.h"
#include "engine/dsp/SampleScales.h"
#include "engine/dsp/Tables.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#define KOVWIN_VOICE_SSE2 1
#include "engine/voice/MVoiceMixOutput.h"
#endif

namespace {

inline float toFloat(std::int16_t value)
{
    return static_cast<float>(value) * kInt16Scale;
}

inline float toFloat(float value)
{
    return value;
}

// Bit for bit: a step that turns -0 into +0 is not "unchanged".
template <typename T>
inline bool sameBits(T a, T b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

template <int Interpolation>
inline float interpolate(float t, float xm1, float x0, float x1, float x2)
{
    return interpolate4(t, xm1, x0, x1, x2, Interpolation);
}

#if KOVWIN_VOICE_SSE2

// Stereo frames i - 1, i (into `early`) and i + 1, i + 2 (into `late`), left
// and right interleaved, from the frame i - 1 on.
inline void loadFourFrames(const std::int16_t* x, __m128& early, __m128& late)
{
    const __m128i values = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x));
    const __m128 scale = _mm_set1_ps(kInt16Scale);
    early = _mm_mul_ps(_mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(values, values), 16)), scale);
    late = _mm_mul_ps(_mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpackhi_epi16(values, values), 16)), scale);
}

inline void loadFourFrames(const float* x, __m128& early, __m128& late)
{
    early = _mm_loadu_ps(x);
    late = _mm_loadu_ps(x + 4);
}

// Two stereo frames [left a, right a, left b, right b] through the
// interpolation (a frame at t = 0 is its frame i itself), the envelope level
// and the smoothed gains (in double precision, as renderSample does).
template <typename Sample, InterpolationType Interpolation>
inline __m128 twoFrames(const Sample* xa, const Sample* xb, float ta, float tb, float levelA, float levelB,
                        const double* gains)
{
    __m128 a0, a1, b0, b1;
    loadFourFrames(xa, a0, a1);
    loadFourFrames(xb, b0, b1);
    const __m128 xm1 = _mm_movelh_ps(a0, b0);
    const __m128 x0 = _mm_movehl_ps(b0, a0);
    const __m128 x1 = _mm_movelh_ps(a1, b1);
    const __m128 x2 = _mm_movehl_ps(b1, a1);
    const __m128 t = _mm_set_ps(tb, tb, ta, ta);
    const __m128 onFrame = _mm_cmpeq_ps(t, _mm_setzero_ps());
    __m128 value = interpolateLanes<Interpolation, SseLanes>(t, xm1, x0, x1, x2);
    value = _mm_or_ps(_mm_and_ps(onFrame, x0), _mm_andnot_ps(onFrame, value));
    value = _mm_mul_ps(value, _mm_set_ps(levelB, levelB, levelA, levelA));
    const __m128d first = _mm_mul_pd(_mm_cvtps_pd(value), _mm_loadu_pd(gains));
    const __m128d second = _mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(value, value)), _mm_loadu_pd(gains + 2));
    return _mm_movelh_ps(_mm_cvtpd_ps(first), _mm_cvtpd_ps(second));
}

// Mono samples i - 1 .. i + 2 from the sample i - 1 on.
inline __m128 loadFourSamples(const std::int16_t* x)
{
    const __m128i values = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(x));
    return _mm_mul_ps(_mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(values, values), 16)), _mm_set1_ps(kInt16Scale));
}

inline __m128 loadFourSamples(const float* x)
{
    return _mm_loadu_ps(x);
}

// Four mono frames through the interpolation, the envelope level and the
// smoothed gains: ab and cd hold [left, right] of frames 0, 1 and 2, 3, both
// channels from the one interpolated value, as renderSample makes them.
template <typename Sample, InterpolationType Interpolation>
inline void fourMonoFrames(const Sample* const x[4], const float t[4], const float* level, const double* gains,
                           __m128& ab, __m128& cd)
{
    __m128 xm1 = loadFourSamples(x[0]);
    __m128 x0 = loadFourSamples(x[1]);
    __m128 x1 = loadFourSamples(x[2]);
    __m128 x2 = loadFourSamples(x[3]);
    _MM_TRANSPOSE4_PS(xm1, x0, x1, x2);
    const __m128 at = _mm_loadu_ps(t);
    const __m128 onFrame = _mm_cmpeq_ps(at, _mm_setzero_ps());
    __m128 value = interpolateLanes<Interpolation, SseLanes>(at, xm1, x0, x1, x2);
    value = _mm_or_ps(_mm_and_ps(onFrame, x0), _mm_andnot_ps(onFrame, value));
    value = _mm_mul_ps(value, _mm_loadu_ps(level));
    const __m128 early = _mm_unpacklo_ps(value, value);
    const __m128 late = _mm_unpackhi_ps(value, value);
    const auto withGains = [](__m128 pair, const double* g) {
        const __m128d first = _mm_mul_pd(_mm_cvtps_pd(pair), _mm_loadu_pd(g));
        const __m128d second = _mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(pair, pair)), _mm_loadu_pd(g + 2));
        return _mm_movelh_ps(_mm_cvtpd_ps(first), _mm_cvtpd_ps(second));
    };
    ab = withGains(early, gains);
    cd = withGains(late, gains + 4);
}

#endif

// The position one increment on, as renderFrame steps it.
class PositionStep {
public:
    PositionStep(std::int32_t loopMode, double loopStart, double loopFinish, double sampleEnd)
        : mode(loopMode), start(loopStart), loopEnd(loopFinish), end(sampleEnd),
          straight(codeIs(loopMode, LoopMode::loop) && loopFinish > loopStart ? std::min(loopFinish, sampleEnd)
                                                                              : sampleEnd)
    {
    }

    // False when the voice stops there.
    bool operator()(double from, double by, double& to) const
    {
        to = from + by;
        if (to < straight)
            return true;
        to = voice_steps::advancePosition(from, by, mode, start, loopEnd);
        return to < end;
    }

private:
    std::int32_t mode;
    double start;
    double loopEnd;
    double end;
    // Below this a position needs neither a wrap nor a stop: one comparison
    // per frame instead of two.
    double straight;
};

// Where a gliding run stands: its glide ratio, increment and position, and
// whether the voice stops at the next frame.
struct GlideRun {
    float glide;
    double increment;
    double at;
    bool stops;
};

struct GlideSteps {
    float target;
    float step;
    double baseRatio;
    bool lfoOnPitch;
};

// The bend ratio and LFO pitch factor of each frame of a gliding run: from
// the stretch, held over it, or both exactly 1 (which leave the glide ratio
// as it is, so voice_steps::pitchIncrement reduces to the base ratio's
// product).
struct FramePitch {
    const float* bendRatio;
    const float* lfoFactor;
    double increment(const GlideSteps& c, float glide, int k) const
    {
        return voice_steps::pitchIncrement(c.baseRatio, bendRatio[k], glide, c.lfoOnPitch, lfoFactor[k]);
    }
};

struct HeldPitch {
    float bendRatio;
    float lfoFactor;
    double increment(const GlideSteps& c, float glide, int) const
    {
        return voice_steps::pitchIncrement(c.baseRatio, bendRatio, glide, c.lfoOnPitch, lfoFactor);
    }
};

struct UnitPitch {
    double increment(const GlideSteps& c, float glide, int) const
    {
        return voice_steps::basePitchIncrement(c.baseRatio, glide);
    }
};

// Glide, increment and position over up to count frames, recording each
// kept frame's position; returns the frames kept. The glide's sum and the
// positions' sum are two chains of additions, each waiting on its last step:
// in one pass they run side by side. Out of line, so that the loop has the
// registers to itself.
template <typename Pitch>
[[gnu::noinline]] int stepGlideRun(GlideRun& run, const GlideSteps& steps, const PositionStep& advance, Pitch pitch,
                                   double* positions, int count)
{
    // Copies: the recorded positions could alias the originals.
    const GlideSteps c = steps;
    const PositionStep step = advance;
    float glide = run.glide;
    double at = run.at;
    int k = 0;
    for (; k < count; ++k) {
        const float stepped = voice_steps::stepGlide(glide, c.target, c.step);
        double nextAt;
        if (!step(at, pitch.increment(c, stepped, k), nextAt)) {
            run.stops = true;
            break;
        }
        positions[k] = at;
        at = nextAt;
        glide = stepped;
    }
    // The last kept frame's increment, once rather than on every frame.
    if (k > 0)
        run.increment = pitch.increment(c, glide, k - 1);
    run.glide = glide;
    run.at = at;
    return k;
}

} // namespace


// The mixing pass for a sample format, channel count and interpolation; a
// zone whose layout differs from the voice's channel count (it reopened as
// another sample) and unknown interpolations are read frame by frame.
MVoice::MixFunction MVoice::mixFunction(bool int16, bool monoData, int interpolationType)
{
    constexpr int kRead = -1;  // frame by frame through the general read
    constexpr int kLinear = codeOf(InterpolationType::linear);
    constexpr int kHermite = codeOf(InterpolationType::hermite);
    constexpr int kOptimal = codeOf(InterpolationType::optimal);
    static constexpr MixFunction kMixers[2][2][4] = {
        {{&MVoice::mixRun<float, false, kRead>, &MVoice::mixRun<float, false, kLinear>,
          &MVoice::mixRun<float, false, kHermite>, &MVoice::mixRun<float, false, kOptimal>},
         {&MVoice::mixRun<float, true, kRead>, &MVoice::mixRun<float, true, kLinear>,
          &MVoice::mixRun<float, true, kHermite>, &MVoice::mixRun<float, true, kOptimal>}},
        {{&MVoice::mixRun<std::int16_t, false, kRead>, &MVoice::mixRun<std::int16_t, false, kLinear>,
          &MVoice::mixRun<std::int16_t, false, kHermite>, &MVoice::mixRun<std::int16_t, false, kOptimal>},
         {&MVoice::mixRun<std::int16_t, true, kRead>, &MVoice::mixRun<std::int16_t, true, kLinear>,
          &MVoice::mixRun<std::int16_t, true, kHermite>, &MVoice::mixRun<std::int16_t, true, kOptimal>}},
    };
    const int column = interpolationType >= kLinear && interpolationType <= kOptimal ? interpolationType - kLinear + 1 : 0;
    return kMixers[int16 ? 1 : 0][monoData ? 1 : 0][column];
}

void MVoice::renderStretch(const MVoiceStretch& stretch)
{
    if (!active)
        return;
    // A stretch never starts a voice: only the dispatch does, between stretches.
    const bool plain = readsZoneData && !streaming;
    const MZone* pairZone = nullptr;
    float* outLeft = nullptr;
    float* outRight = nullptr;
    // A stolen voice that ends starts its pending note, maybe in a group with
    // another output.
    const auto followZone = [&] {
        if (playingZone == pairZone)
            return;
        pairZone = playingZone;
        const int pair = pairZone->outputPair(stretch.numChannels);
        outLeft = pair < 0 ? nullptr : stretch.channels[2 * pair] + stretch.firstFrame;
        outRight = pair < 0 ? nullptr : stretch.channels[2 * pair + 1] + stretch.firstFrame;
    };
    int i = 0;
    while (i < stretch.count) {
        followZone();
        if (plain) {
            i = renderRun(stretch, i, outLeft, outRight);
            if (i == stretch.count)
                break;
        }
        // The frame where the voice stops (or a streaming voice's frame),
        // sample by sample, with this frame's bend and LFO.
        const MPitchModulation frameModulation{stretch.bendRatio[i], stretch.bending[i],
                                               stretch.lfoValue != nullptr ? stretch.lfoValue[i] : 0.0f};
        stretchModulation = &frameModulation;
        float left = 0.0f;
        float right = 0.0f;
        const bool sounded = plain ? renderFrame<true>(left, right) : renderFrame<false>(left, right);
        stretchModulation = nullptr;
        if (!sounded)
            return;
        followZone();
        if (outLeft != nullptr) {
            outLeft[i] += left * stretch.gain[i] * stretch.panGainLeft[i];
            outRight[i] += right * stretch.gain[i] * stretch.panGainRight[i];
        }
        ++i;
    }
}

int MVoice::renderRun(const MVoiceStretch& stretch, int first, float* outLeft, float* outRight)
{
    const MZone& zone = *playingZone;
    const MInstrumentSettings& settings = context->settings;
    const voice_steps::EnvelopeCoefficients envelope = envelopeCoefficients();
    const double targetLeft = gainTargetLeft();
    const double targetRight = gainTargetRight();
    const float lfoDepth = settings.lfoDepth;
    const bool modulated = lfoDepth > 0.0f;
    const bool gliding = glideTime > 0.0f;
    const bool lfoOnPitch = codeIs(settings.lfoTarget, LfoTarget::pitch);
    const bool lfoDetunes = lfoOnPitch && lfoDepth != 0.0f;
    const std::int32_t loopMode = zone.settings.loopMode;
    const double loopStart = static_cast<double>(zone.settings.loopStart);
    const double loopEnd = static_cast<double>(zone.settings.loopEnd);
    const double end = static_cast<double>(zone.settings.end);
    const PositionStep advance(loopMode, loopStart, loopEnd, end);

    const float toGlide = glideTarget;
    const float glideBy = glideStep;
    const double base = baseRatio;
    // The pitch step of renderFrame at a frame, in locals (the recorded
    // positions could alias members): glide, then the increment when an
    // update is due. Kept only when the frame does not stop the voice.
    struct Pitch {
        float glide;
        double increment;
        bool detune;
    };
    const auto stepPitch = [&](Pitch p, int at) {
        bool update = stretch.bending[at] || modulated || p.detune;
        if (gliding) {
            p.glide = voice_steps::stepGlide(p.glide, toGlide, glideBy);
            update = true;
        }
        if (update) {
            p.increment = voice_steps::pitchIncrement(base, stretch.bendRatio[at], p.glide, lfoOnPitch,
                                                      stretch.lfoPitchFactor[at]);
            p.detune = lfoDetunes;
        }
        return p;
    };

    MVoiceRunValues run;
    int frame = first;
    while (frame < stretch.count) {
        const int chunkEnd = std::min(stretch.count, frame + MVoiceRunValues::kFrames);
        const int chunkFirst = frame;
        float level = envelopeLevel;
        bool attack = attackPhase;
        double gainL = gainLeft;
        double gainR = gainRight;
        double at = position;
        Pitch pitch{glideCurrent, increment, lfoDetuneApplied};
        bool stops = false;
        if (levelsSteady(envelope, targetLeft, targetRight)) {
            if (pitchSteadyOver(stretch, frame, chunkEnd)) {
                // Envelope, gains and pitch stay as they are: only the position moves.
                for (; frame < chunkEnd; ++frame) {
                    double nextAt;
                    if (!advance(at, pitch.increment, nextAt)) {
                        stops = true;
                        break;
                    }
                    run.position[frame - chunkFirst] = at;
                    at = nextAt;
                }
            } else if (gliding) {
                // Envelope and gains hold, and the glide updates the pitch on
                // every frame. The glide's sum and the positions' sum are two
                // chains of additions, each waiting on its last step: in one
                // pass they run side by side.
                GlideRun glideRun{pitch.glide, pitch.increment, at, stops};
                const GlideSteps glideSteps{toGlide, glideBy, base, lfoOnPitch};
                const int count = chunkEnd - frame;
                double* positions = run.position + (frame - chunkFirst);
                int kept = 0;
                if (stretch.pitchHeld) {
                    const float bend = stretch.bendRatio[0];
                    const float lfoFactor = stretch.lfoPitchFactor[0];
                    if (bend == 1.0f && (!lfoOnPitch || lfoFactor == 1.0f))
                        kept = stepGlideRun(glideRun, glideSteps, advance, UnitPitch{}, positions, count);
                    else
                        kept = stepGlideRun(glideRun, glideSteps, advance, HeldPitch{bend, lfoFactor}, positions, count);
                } else {
                    kept = stepGlideRun(glideRun, glideSteps, advance,
                                        FramePitch{stretch.bendRatio + frame, stretch.lfoPitchFactor + frame},
                                        positions, count);
                }
                frame += kept;
                at = glideRun.at;
                stops = glideRun.stops;
                if (kept > 0)
                    pitch = Pitch{glideRun.glide, glideRun.increment, lfoDetunes};
            } else if (modulated) {
                // Envelope and gains hold, and the LFO updates the pitch on
                // every frame: the increments in lanes, then the positions'
                // sum alone.
                const int count = chunkEnd - frame;
                const float glide = pitch.glide;
                double* increments = run.increment;
                for (int k = 0; k < count; ++k)
                    increments[k] = voice_steps::pitchIncrement(base, stretch.bendRatio[frame + k], glide,
                                                                lfoOnPitch, stretch.lfoPitchFactor[frame + k]);
                int k = 0;
                for (; k < count; ++k) {
                    double nextAt;
                    if (!advance(at, increments[k], nextAt)) {
                        stops = true;
                        break;
                    }
                    run.position[frame - chunkFirst + k] = at;
                    at = nextAt;
                }
                if (k > 0)
                    pitch = Pitch{glide, increments[k - 1], lfoDetunes};
                frame += k;
            } else {
                // Envelope and gains stay as they are: pitch and position move.
                for (; frame < chunkEnd; ++frame) {
                    const Pitch next = stepPitch(pitch, frame);
                    double nextAt;
                    if (!advance(at, next.increment, nextAt)) {
                        stops = true;
                        break;
                    }
                    run.position[frame - chunkFirst] = at;
                    at = nextAt;
                    pitch = next;
                }
            }
            // An earlier chunk of this run may have recorded the same
            // levels: those frames are not written again.
            const bool sameLevels = run.levelsHeld && sameBits(run.heldLevel, level) &&
                                    sameBits(run.heldGainLeft, gainL) && sameBits(run.heldGainRight, gainR);
            const int recorded = sameLevels ? run.heldFrames : 0;
            for (int k = recorded; k < frame - chunkFirst; ++k) {
                run.level[k] = level;
                run.gains[2 * k] = gainL;
                run.gains[2 * k + 1] = gainR;
            }
            run.levelsHeld = true;
            run.heldFrames = std::max(recorded, frame - chunkFirst);
            run.heldLevel = level;
            run.heldGainLeft = gainL;
            run.heldGainRight = gainR;
        } else {
            run.levelsHeld = false;
            run.heldFrames = 0;
        }
        for (; !stops && frame < chunkEnd; ++frame) {
            // Everything is stepped in locals and kept only when the frame
            // completes without stopping the voice: the frame that stops it
            // is rendered by renderFrame, which also starts a pending note.
            float nextLevel = level;
            bool nextAttack = attack;
            if (!voice_steps::stepEnvelope(nextLevel, nextAttack, releasing, envelope)) {
                stops = true;
                break;
            }
            const double nextGainL = voice_steps::approachGain(gainL, targetLeft);
            const double nextGainR = voice_steps::approachGain(gainR, targetRight);
            const Pitch nextPitch = stepPitch(pitch, frame);
            double nextAt;
            if (!advance(at, nextPitch.increment, nextAt)) {
                stops = true;
                break;
            }
            const int k = frame - chunkFirst;
            run.position[k] = at;
            run.level[k] = nextLevel;
            run.gains[2 * k] = nextGainL;
            run.gains[2 * k + 1] = nextGainR;
            level = nextLevel;
            attack = nextAttack;
            gainL = nextGainL;
            gainR = nextGainR;
            at = nextAt;
            pitch = nextPitch;
        }
        envelopeLevel = level;
        glideCurrent = pitch.glide;
        increment = pitch.increment;
        lfoDetuneApplied = pitch.detune;
        attackPhase = attack;
        gainLeft = gainL;
        gainRight = gainR;
        position = at;

        (this->*mixFunction(zone.int16Samples, mono, zone.mono == mono ? interpolation : -1))(
            run, chunkFirst, frame, stretch, outLeft, outRight);
        if (stops)
            break;
    }
    return frame;
}

bool MVoice::pitchSteadyOver(const MVoiceStretch& stretch, int first, int end) const
{
    if (glideTime > 0.0f || lfoDetuneApplied || context->settings.lfoDepth > 0.0f)
        return false;
    return std::memchr(stretch.bending + first, true, static_cast<std::size_t>(end - first)) == nullptr;
}

bool MVoice::levelsSteady(const voice_steps::EnvelopeCoefficients& envelope, double targetLeft,
                          double targetRight) const
{
    float level = envelopeLevel;
    bool attack = attackPhase;
    return voice_steps::stepEnvelope(level, attack, releasing, envelope) && attack == attackPhase &&
           sameBits(level, envelopeLevel) && sameBits(gainLeft, targetLeft) && sameBits(gainRight, targetRight);
}

template <typename Sample, bool Mono, int Interpolation>
void MVoice::mixRun(const MVoiceRunValues& run, int first, int end, const MVoiceStretch& stretch, float* outLeft,
                    float* outRight)
{
    const MZone& zone = *playingZone;
    const Sample* data = nullptr;
    if constexpr (sizeof(Sample) == 2)
        data = zone.int16Frames();
    else
        data = zone.floatFrames();
    constexpr int channels = Mono ? 1 : 2;
    // Frames i - 1 .. i + 2 all lie in the data for 1 <= i <= last - 2;
    // elsewhere the neighbours are clamped or zero and the general read
    // gives them.
    const std::int64_t dataFrames = zone.dataFrames();
    const double directLimit = static_cast<double>(dataFrames - 2);
    int frame = first;
#if KOVWIN_VOICE_SSE2
    if constexpr (Interpolation >= 0) {
        constexpr auto type = static_cast<InterpolationType>(Interpolation);
#if KOVWIN_VOICE_AVX2
        if (voiceMixAvx2Available()) {
            if constexpr (Mono)
                frame = mixMonoFramesAvx2<Sample, type>(run, first, frame, end, data, directLimit, stretch, outLeft,
                                                        outRight);
            else
                frame = mixStereoFramesAvx2<Sample, type>(run, first, frame, end, data, directLimit, stretch,
                                                          outLeft, outRight);
        }
#endif
        // Four frames at a time while all four read inside the data.
        for (; frame + 4 <= end; frame += 4) {
            const int k = frame - first;
            const double* at = run.position + k;
            if (!(at[0] >= 1.0 && at[0] < directLimit && at[1] >= 1.0 && at[1] < directLimit && at[2] >= 1.0 &&
                  at[2] < directLimit && at[3] >= 1.0 && at[3] < directLimit))
                break;
            const Sample* x[4];
            float t[4];
            for (int j = 0; j < 4; ++j) {
                const auto i = static_cast<std::int64_t>(at[j]);
                x[j] = data + (i - 1) * channels;
                t[j] = static_cast<float>(at[j] - static_cast<double>(i));
            }
            __m128 ab, cd;
            if constexpr (Mono) {
                fourMonoFrames<Sample, type>(x, t, run.level + k, run.gains + 2 * k, ab, cd);
            } else {
                ab = twoFrames<Sample, type>(x[0], x[1], t[0], t[1], run.level[k], run.level[k + 1], run.gains + 2 * k);
                cd = twoFrames<Sample, type>(x[2], x[3], t[2], t[3], run.level[k + 2], run.level[k + 3],
                                             run.gains + 2 * k + 4);
            }
            if (outLeft == nullptr)
                continue;
            addFourFrames(ab, cd, stretch, frame, outLeft, outRight);
        }
    }
#endif
    for (; frame < end; ++frame) {
        const int k = frame - first;
        const double at = run.position[k];
        float left = 0.0f;
        float right = 0.0f;
        if (Interpolation >= 0 && at >= 1.0 && at < directLimit) {
            const auto i = static_cast<std::int64_t>(at);
            const float t = static_cast<float>(at - static_cast<double>(i));
            const Sample* x = data + (i - 1) * channels;
            if (t == 0.0f) {
                left = toFloat(x[channels]);
                right = Mono ? left : toFloat(x[channels + 1]);
            } else {
                left = interpolate<Interpolation>(t, toFloat(x[0]), toFloat(x[channels]), toFloat(x[2 * channels]),
                                                  toFloat(x[3 * channels]));
                right = Mono ? left
                             : interpolate<Interpolation>(t, toFloat(x[1]), toFloat(x[channels + 1]),
                                                          toFloat(x[2 * channels + 1]), toFloat(x[3 * channels + 1]));
            }
        } else {
            readInterpolatedFrame<true>(at, left, right);
        }
        const float level = run.level[k];
        left *= level;
        right *= level;
        left = static_cast<float>(left * run.gains[2 * k]);
        right = static_cast<float>(right * run.gains[2 * k + 1]);
        if (outLeft != nullptr) {
            outLeft[frame] += left * stretch.gain[frame] * stretch.panGainLeft[frame];
            outRight[frame] += right * stretch.gain[frame] * stretch.panGainRight[frame];
        }
    }
}
