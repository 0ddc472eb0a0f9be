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

void referenceRender(MInstrument& e, float** channels, int numChannels, int numSamples)
{
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            channels[c][i] = 0.0f;
    if (e.suspended || numSamples < 1)
        return;
    e.applyRequestedSettings();

    for (int i = 0; i < numSamples; ++i) {
        e.dispatchMidi(i, i == numSamples - 1);

        e.bending = true;
        if (e.bendRatio == e.bendRatioTarget)
            e.bending = false;
        else
            e.bendRatio = approach(e.bendRatio, e.bendRatioTarget);
        e.gain = approach(e.gain, e.gainTarget);

        const float v = e.lfo.tick();
        e.lfo.value = v;
        if (e.settings.lfoTarget == 2) {
            e.gain = std::fabs(v * e.settings.lfoDepth * 0.5f + 0.5f);
        } else if (e.settings.lfoTarget == 3) {
            e.settings.pan = v * e.settings.lfoDepth;
            applyBalanceLaw(e.settings.pan, e.panGainLeft, e.panGainRight);
        }

        for (MVoice* voice : e.voiceSlots) {
            float left = 0.0f;
            float right = 0.0f;
            if (!voice->renderSample(left, right) || numChannels < 2)
                continue;
            const MZone* zone = voice->zone();
            int pair = zone->group->settings.output;
            if (pair < 0 || pair >= numChannels / 2)
                pair = 0;
            channels[2 * pair][i] += left * e.gain * e.panGainLeft;
            channels[2 * pair + 1][i] += right * e.gain * e.panGainRight;
        }

        for (int q = 0; q < numChannels / 2; ++q) {
            float l = channels[2 * q][i];
            float r = channels[2 * q + 1][i];
            if (q == 0) {
                // Frame by frame, as the render's stage-by-stage stretches
                // must match.
                const MStereoBlock frame{&l, &r, 1};
                if (e.settings.filterType > 0) {
                    e.filterLeft.process(frame.leftChannel());
                    e.filterRight.process(frame.rightChannel());
                }
                e.effects.process(frame);
            }
            if (e.settings.outputClip) {
                l = l > 1.0f ? 1.0f : (l < -1.0f ? -1.0f : l);
                r = r > 1.0f ? 1.0f : (r < -1.0f ? -1.0f : r);
            }
            channels[2 * q][i] = l;
            channels[2 * q + 1][i] = r;
        }
    }
}

} // namespace kovwin::test
