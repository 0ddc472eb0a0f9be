// The render loop: MIDI dispatch, master smoothing, LFO, voice mixing and the
// processing of each output pair.
#include "engine/instrument/MInstrument.h"

#include "engine/dsp/MBalanceLaw.h"
#include "engine/model/MGroup.h"
#include "engine/voice/MVoice.h"
#include "engine/voice/MVoiceSteps.h"
#include "engine/model/MZone.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace {

// The bend ratio and the master gain move at most this much per sample.
constexpr float kSmoothingStep = 0.01f;

// Bit for bit: -0 is not +0, and a NaN may equal itself.
template <typename T>
bool sameBits(const T& a, const T& b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

float approach(float value, float target)
{
    if (std::fabs(value - target) < kSmoothingStep)
        return target;
    return target > value ? value + kSmoothingStep : value - kSmoothingStep;
}

} // namespace

void MInstrument::advanceMasterValues()
{
    MPitchModulation& m = context.modulation;
    m.bending = true;
    if (m.bendRatio == bendTarget)
        m.bending = false;
    else
        m.bendRatio = approach(m.bendRatio, bendTarget);

    masterGain = approach(masterGain, masterGainTarget);

    const float value = instrumentLfo.tick();
    instrumentLfo.value = value;
    m.lfoValue = value;
    if (codeIs(instrumentSettings.lfoTarget, LfoTarget::expression)) {
        masterGain = std::fabs(value * instrumentSettings.lfoDepth * 0.5f + 0.5f);
    } else if (codeIs(instrumentSettings.lfoTarget, LfoTarget::pan)) {
        instrumentSettings.pan = value * instrumentSettings.lfoDepth;
        applyBalanceLaw(instrumentSettings.pan, balanceLeft, balanceRight);
    }
}

void MInstrument::clipOutput(float** channels, int numChannels, int start, int end)
{
    if (instrumentSettings.outputClip == 0)
        return;
    // Channel after channel: every sample is clipped on its own.
    for (int c = 0; c < numChannels / 2 * 2; ++c) {
        float* samples = channels[c];
        int i = start;
#if defined(__SSE2__)
        // max(-1, x) is x < -1 ? -1 : x and min(1, x) is 1 < x ? 1 : x, as
        // std::clamp takes them: a NaN passes through either.
        const __m128 lowest = _mm_set1_ps(-1.0f);
        const __m128 highest = _mm_set1_ps(1.0f);
        for (; i + 4 <= end; i += 4)
            _mm_storeu_ps(samples + i, _mm_min_ps(highest, _mm_max_ps(lowest, _mm_loadu_ps(samples + i))));
#endif
        for (; i < end; ++i)
            samples[i] = std::clamp(samples[i], -1.0f, 1.0f);
    }
}

bool MInstrument::beginRender(float** channels, int numChannels, int numSamples)
{
    for (int c = 0; c < numChannels; ++c)
        if (channels != nullptr && channels[c] != nullptr && numSamples > 0)
            std::memset(channels[c], 0, sizeof(float) * static_cast<std::size_t>(numSamples));
    if (suspended || numSamples < 1)
        return false;
    applyRequestedSettings();
    return true;
}

// Audio thread. Allocates nothing, reads no file, and locks only the MIDI
// queue, once, for the take at the first sample.
//
// The block is cut into stretches at the samples where MIDI events are due.
// Within a stretch nothing but the master smoothing and the LFO changes from
// sample to sample, so those are computed first; then every voice renders
// the whole stretch, adding into the channels in slot order, so that each
// output sample receives exactly the sums of a sample-by-sample loop.
void MInstrument::render(float** channels, int numChannels, int numSamples)
{
    if (!beginRender(channels, numChannels, numSamples))
        return;
    if (channels == nullptr)
        numChannels = 0;

    const int lastSample = numSamples - 1;
    int start = 0;
    while (start < numSamples) {
        dispatchMidi(start, start == lastSample);
        int end = std::min(numSamples, start + MRenderScratch::kFrames);
        const int due = midiQueue.nextDueSample(start + 1, lastSample);
        if (due > start && due < end)
            end = due;
        renderStretch(channels, numChannels, start, end);
        start = end;
    }
}

void MInstrument::renderStretch(float** channels, int numChannels, int start, int end)
{
    MRenderScratch& s = renderScratch;
    const int count = end - start;
    MPitchModulation& m = context.modulation;
    const bool lfoOnGainOrPan = codeIs(instrumentSettings.lfoTarget, LfoTarget::expression) ||
                                codeIs(instrumentSettings.lfoTarget, LfoTarget::pan);
    bool pitchHeld = false;
    if (count > 0 && m.bendRatio == bendTarget && masterGain == masterGainTarget && !lfoOnGainOrPan) {
        // Bend and gain hold (advanceMasterValues lands on the targets
        // themselves): only the LFO moves.
        masterGain = masterGainTarget;
        m.bending = false;
        pitchHeld = instrumentSettings.lfoDepth == 0.0f;
        if (pitchHeld) {
            // The LFO's values are finite: at depth 0 every frame's factor
            // is that of a zero offset, and no voice needs the values. Only
            // the last is kept, for the next note and the editor.
            instrumentLfo.value = m.lfoValue = instrumentLfo.skipTicks(count);
            const float factor = voice_steps::lfoPitchFactor(instrumentSettings, 0.0f);
            if (!(count <= s.heldPitchFactorFrames && sameBits(factor, s.heldPitchFactor))) {
                std::fill_n(s.lfoPitchFactor, count, factor);
                s.heldPitchFactor = factor;
                s.heldPitchFactorFrames = count;
            }
        } else {
            instrumentLfo.tickBlock(s.lfoValue, count);
            for (int i = 0; i < count; ++i)
                s.lfoPitchFactor[i] = voice_steps::lfoPitchFactor(instrumentSettings, s.lfoValue[i]);
            s.heldPitchFactorFrames = 0;
            instrumentLfo.value = m.lfoValue = s.lfoValue[count - 1];
        }
        const MRenderScratch::Held held{m.bendRatio, masterGain, balanceLeft, balanceRight};
        if (!(count <= s.heldFrames && sameBits(held, s.held))) {
            std::fill_n(s.bendRatio, count, held.bendRatio);
            std::fill_n(s.bending, count, false);
            std::fill_n(s.gain, count, held.gain);
            std::fill_n(s.panGainLeft, count, held.panGainLeft);
            std::fill_n(s.panGainRight, count, held.panGainRight);
            s.held = held;
            s.heldFrames = count;
        }
    } else {
        s.heldFrames = 0;
        s.heldPitchFactorFrames = 0;
        for (int i = 0; i < count; ++i) {
            advanceMasterValues();
            s.bendRatio[i] = m.bendRatio;
            s.bending[i] = m.bending;
            s.lfoValue[i] = m.lfoValue;
            s.lfoPitchFactor[i] = voice_steps::lfoPitchFactor(instrumentSettings, s.lfoValue[i]);
            s.gain[i] = masterGain;
            s.panGainLeft[i] = balanceLeft;
            s.panGainRight[i] = balanceRight;
        }
    }

    MVoiceStretch stretch;
    stretch.count = count;
    stretch.bendRatio = s.bendRatio;
    stretch.bending = s.bending;
    stretch.lfoValue = pitchHeld ? nullptr : s.lfoValue;
    stretch.lfoPitchFactor = s.lfoPitchFactor;
    stretch.pitchHeld = pitchHeld;
    stretch.gain = s.gain;
    stretch.panGainLeft = s.panGainLeft;
    stretch.panGainRight = s.panGainRight;
    stretch.channels = channels;
    stretch.numChannels = numChannels;
    stretch.firstFrame = start;
    // The engine's modulation now holds the stretch's last values, which a
    // note started by the next dispatch reads.
    for (MVoice* voice : voicePool.slots())
        voice->renderStretch(stretch);

    if (numChannels >= 2) {
        // Pair 0 passes the output filter and the effects chain. Each stage
        // depends only on its own state and its input, so stage after stage
        // over the stretch gives the same samples as frame after frame.
        const MStereoBlock pairZero{channels[0] + start, channels[1] + start, count};
        if (instrumentSettings.filterType > codeOf(FilterType::none)) {
            outputFilterLeft.process(pairZero.leftChannel());
            outputFilterRight.process(pairZero.rightChannel());
        }
        effectsChain.process(pairZero);
    }
    clipOutput(channels, numChannels, start, end);
}
