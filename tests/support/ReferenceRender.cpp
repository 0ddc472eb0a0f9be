/*
 * Renders the instrument one output sample at a time through the test peer, which reaches the
 * engine's private state; the free function only forwards to it. Each sample dispatches MIDI,
 * steps bend and gain smoothing and the LFO, sums every voice into its output pair, then runs pair
 * 0 through the output filter and effects and clips every pair when asked. All channels are zeroed
 * first, so a suspended engine or an empty block yields silence.
 */
#include "support/ReferenceRender.h"

#include "engine/dsp/MBalanceLaw.h"
#include "engine/instrument/MInstrument.h"
#include "engine/model/MZone.h"

#include <cmath>

namespace kovwin::test {

namespace {

float approach(float value, float target)
{
    if (std::fabs(value - target) < 0.01f)
        return target;
    return target > value ? value + 0.01f : value - 0.01f;
}

} // namespace

void referenceRender(MInstrument& engine, float** channels, int numChannels, int numSamples)
{
    MInstrumentTestPeer::referenceRender(engine, channels, numChannels, numSamples);
}

} // namespace kovwin::test

void MInstrumentTestPeer::referenceRender(MInstrument& e, float** channels, int numChannels, int numSamples)
{
    using kovwin::test::approach;
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            channels[c][i] = 0.0f;
    if (e.isSuspended() || numSamples < 1)
        return;
    // Requested settings take effect once, before any sample of this block is rendered.
    e.applyRequestedSettings();

    MPitchModulation& m = e.context.modulation;
    MInstrumentSettings& settings = e.instrumentSettings;
    for (int i = 0; i < numSamples; ++i) {
        // The second argument is true only on the block's last sample.
        e.dispatchMidi(i, i == numSamples - 1);

        // bending stays true only while the ratio still differs from the target; once equal it is
        // cleared and the ratio is left untouched.
        m.bending = true;
        if (m.bendRatio == e.bendTarget)
            m.bending = false;
        else
            m.bendRatio = approach(m.bendRatio, e.bendTarget);
        e.masterGain = approach(e.masterGain, e.masterGainTarget);

        // The tick is stored on both the LFO and the pitch modulation before any voice renders
        // this sample.
        const float v = e.instrumentLfo.tick();
        e.instrumentLfo.value = v;
        m.lfoValue = v;
        // Target 2 replaces the smoothed master gain with |v·depth/2 + 0.5|, so v = -1 at depth 1
        // gives 0; target 3 drives pan with v·depth and recomputes the balance gains.
        if (settings.lfoTarget == 2) {
            e.masterGain = std::fabs(v * settings.lfoDepth * 0.5f + 0.5f);
        } else if (settings.lfoTarget == 3) {
            settings.pan = v * settings.lfoDepth;
            applyBalanceLaw(settings.pan, e.balanceLeft, e.balanceRight);
        }

        for (MVoice* voice : e.voicePool.slots()) {
            float left = 0.0f;
            float right = 0.0f;
            // A voice with nothing to give is skipped, and with fewer than two channels nothing is
            // summed at all.
            if (!voice->renderSample(left, right) || numChannels < 2)
                continue;
            const MZone* zone = voice->zone();
            // An out-of-range output falls back to pair 0; e.g. output 3 with 4 channels (2 pairs)
            // lands on channels 0 and 1.
            int pair = zone->group->settings.output;
            if (pair < 0 || pair >= numChannels / 2)
                pair = 0;
            channels[2 * pair][i] += left * e.masterGain * e.balanceLeft;
            channels[2 * pair + 1][i] += right * e.masterGain * e.balanceRight;
        }

        for (int q = 0; q < numChannels / 2; ++q) {
            float l = channels[2 * q][i];
            float r = channels[2 * q + 1][i];
            // Only pair 0 goes through the output filter and effects chain; every pair may be
            // clipped.
            if (q == 0) {
                // Frame by frame, as the render's stage-by-stage stretches
                // must match.
                const MStereoBlock frame{&l, &r, 1};
                if (settings.filterType > 0) {
                    e.outputFilterLeft.process(frame.leftChannel());
                    e.outputFilterRight.process(frame.rightChannel());
                }
                e.effectsChain.process(frame);
            }
            if (settings.outputClip) {
                l = l > 1.0f ? 1.0f : (l < -1.0f ? -1.0f : l);
                r = r > 1.0f ? 1.0f : (r < -1.0f ? -1.0f : r);
            }
            channels[2 * q][i] = l;
            channels[2 * q + 1][i] = r;
        }
    }
}
