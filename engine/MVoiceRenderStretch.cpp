// The block path of a voice: a stretch of frames rendered in runs. A run is
// a span in which the voice neither stops nor starts a pending note; within
// it a scalar control pass steps the envelope, the smoothed gains, the pitch
// and the position exactly as renderSample does, and a mixing pass then reads
// and interpolates the frames at the recorded positions. Every value is
// computed with the same operations in the same order as renderSample, so the
// output is the same to the bit.
#include "engine/MInstrument.h"
#include "engine/MVoice.h"
#include "engine/MVoiceSteps.h"
#include "engine/MZone.h"
#include "engine/Tables.h"

#include <algorithm>
#include <cstdint>
#include <typeinfo>

namespace {

// Frames the control pass records before the mixing pass runs: small enough
// for the recorded values to stay in the first-level cache.
constexpr int kRunChunk = 64;

constexpr float kInt16Scale = 1.0f / 32768.0f;

inline float toFloat(std::int16_t value)
{
    return static_cast<float>(value) * kInt16Scale;
}

inline float toFloat(float value)
{
    return value;
}

template <int Interpolation>
inline float interpolate(float t, float xm1, float x0, float x1, float x2)
{
    return interpolate4(t, xm1, x0, x1, x2, Interpolation);
}

} // namespace

// Per-frame values of a run recorded by the control pass.
struct MVoiceRunValues {
    double position[kRunChunk];
    float level[kRunChunk];
    double gainLeft[kRunChunk];
    double gainRight[kRunChunk];
};

// The mixing pass for a sample format, channel count and interpolation; a
// zone whose layout differs from the voice's channel count (it reopened as
// another sample) and unknown interpolations are read frame by frame.
MVoice::MixFunction MVoice::mixFunction(bool int16, bool monoData, int interpolationType)
{
    static constexpr MixFunction kMixers[2][2][4] = {
        {{&MVoice::mixRun<float, false, -1>, &MVoice::mixRun<float, false, 0>, &MVoice::mixRun<float, false, 1>,
          &MVoice::mixRun<float, false, 2>},
         {&MVoice::mixRun<float, true, -1>, &MVoice::mixRun<float, true, 0>, &MVoice::mixRun<float, true, 1>,
          &MVoice::mixRun<float, true, 2>}},
        {{&MVoice::mixRun<std::int16_t, false, -1>, &MVoice::mixRun<std::int16_t, false, 0>,
          &MVoice::mixRun<std::int16_t, false, 1>, &MVoice::mixRun<std::int16_t, false, 2>},
         {&MVoice::mixRun<std::int16_t, true, -1>, &MVoice::mixRun<std::int16_t, true, 0>,
          &MVoice::mixRun<std::int16_t, true, 1>, &MVoice::mixRun<std::int16_t, true, 2>}},
    };
    const int column = interpolationType >= 0 && interpolationType <= 2 ? interpolationType + 1 : 0;
    return kMixers[int16 ? 1 : 0][monoData ? 1 : 0][column];
}

void MVoice::renderStretch(const MVoiceStretch& stretch)
{
    if (!active)
        return;
    // A stretch never starts a voice: only the dispatch does, between stretches.
    const bool plain = typeid(*this) == typeid(MVoice) && !streaming;
    MInstrument& engine = *instrument;
    const MZone* pairZone = nullptr;
    float* outLeft = nullptr;
    float* outRight = nullptr;
    // A stolen voice that ends starts its pending note, maybe in a group with
    // another output.
    const auto followZone = [&] {
        if (playingZone == pairZone)
            return;
        pairZone = playingZone;
        const int pair = MInstrument::outputPairOf(pairZone, stretch.numChannels);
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
        // sample by sample. The pitch update reads the bend and LFO from the
        // engine.
        engine.bendRatio = stretch.bendRatio[i];
        engine.bending = stretch.bending[i];
        engine.lfo.value = stretch.lfoValue[i];
        float left = 0.0f;
        float right = 0.0f;
        const bool sounded = plain ? renderFrame<true>(left, right) : renderSample(left, right);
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
    const MInstrumentSettings& settings = instrument->settings;
    const voice_steps::EnvelopeCoefficients envelope = envelopeCoefficients();
    const double targetLeft = gainTargetLeft();
    const double targetRight = gainTargetRight();
    const float lfoDepth = settings.lfoDepth;
    const bool modulated = lfoDepth > 0.0f;
    const bool gliding = glideTime > 0.0f;
    const std::int32_t loopMode = zone.settings.loopMode;
    const double loopStart = static_cast<double>(zone.settings.loopStart);
    const double loopEnd = static_cast<double>(zone.settings.loopEnd);
    const double end = static_cast<double>(zone.settings.end);

    MVoiceRunValues run;
    int frame = first;
    while (frame < stretch.count) {
        const int chunkEnd = std::min(stretch.count, frame + kRunChunk);
        const int chunkFirst = frame;
        float level = envelopeLevel;
        bool attack = attackPhase;
        double gainL = gainLeft;
        double gainR = gainRight;
        double at = position;
        bool stops = false;
        for (; frame < chunkEnd; ++frame) {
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
            const float glideBefore = glideCurrent;
            const double incrementBefore = increment;
            const bool detuneBefore = lfoDetuneApplied;
            bool update = stretch.bending[frame] || modulated || lfoDetuneApplied;
            if (gliding) {
                glideCurrent = voice_steps::stepGlide(glideCurrent, glideTarget, glideStep);
                update = true;
            }
            if (update)
                increment = pitchIncrement(stretch.bendRatio[frame], stretch.lfoValue[frame], lfoDetuneApplied);
            const double nextAt = voice_steps::advancePosition(at, increment, loopMode, loopStart, loopEnd);
            if (!(nextAt < end)) {
                glideCurrent = glideBefore;
                increment = incrementBefore;
                lfoDetuneApplied = detuneBefore;
                stops = true;
                break;
            }
            const int k = frame - chunkFirst;
            run.position[k] = at;
            run.level[k] = nextLevel;
            run.gainLeft[k] = nextGainL;
            run.gainRight[k] = nextGainR;
            level = nextLevel;
            attack = nextAttack;
            gainL = nextGainL;
            gainR = nextGainR;
            at = nextAt;
        }
        envelopeLevel = level;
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
    for (int frame = first; frame < end; ++frame) {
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
        left = static_cast<float>(left * run.gainLeft[k]);
        right = static_cast<float>(right * run.gainRight[k]);
        if (outLeft != nullptr) {
            outLeft[frame] += left * stretch.gain[frame] * stretch.panGainLeft[frame];
            outRight[frame] += right * stretch.gain[frame] * stretch.panGainRight[frame];
        }
    }
}
