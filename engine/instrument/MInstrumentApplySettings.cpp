// Settings application and the host-facing operations: tempo, sample rate,
// pitch bend and releasing every voice.
#include "engine/instrument/MInstrument.h"

#include "engine/dsp/MBalanceLaw.h"
#include "engine/model/MGroup.h"
#include "engine/dsp/Tables.h"

#include <cmath>

namespace {

// Master gains below this are taken as silence.
constexpr float kSilentGain = 1e-6f;
// Tempo changes smaller than this are host jitter, not a new tempo.
constexpr float kTempoTolerance = 0.1f;
constexpr float kLowestCutoffHz = 20.0f;
constexpr float kCutoffSpanHz = 19980.0f;
constexpr double kFilterQ = 1.0;

} // namespace

void MInstrument::applySettings()
{
    // Any thread: the render derives the values itself at its next block, so
    // it never reads a filter design or gain that another thread is writing.
    settingsRequests.fetch_add(1, std::memory_order_acq_rel);
    if (delegate != nullptr)
        delegate->settingsApplied();
}

void MInstrument::applyRequestedSettings()
{
    const std::uint32_t requested = settingsRequests.load(std::memory_order_acquire);
    if (requested == settingsRequestsHandled)
        return;
    settingsRequestsHandled = requested;
    deriveSettings();
}

void MInstrument::applySettingsInRender()
{
    deriveSettings();
    if (delegate != nullptr)
        delegate->settingsApplied();
}

// The output filter's cutoff in whole hertz, 20 Hz to 20 kHz over 0 … 1. A
// value from a file that is not a number or lies far outside the range
// gives the nearest end instead of an undefined conversion.
static double filterFrequency(float cutoff)
{
    const float hz = kLowestCutoffHz + kCutoffSpanHz * cutoff;
    if (!(hz >= 0.0f))
        return 0.0;
    if (hz >= 2.0e9f)
        return 2.0e9;
    return static_cast<double>(static_cast<std::int32_t>(hz));
}

void MInstrument::deriveSettings()
{
    const float target = dbToGain(settings.volume);
    gainTarget = target < kSilentGain ? 0.0f : target;

    applyBalanceLaw(settings.pan, panGainLeft, panGainRight);

    lfo.setFrequency(settings.lfoRate);
    lfo.setWaveform(settings.lfoWaveform);

    if (settings.filterType > 0 && sampleRate > 0.0f) {
        // The design keeps the frequency below half the rate.
        const double hz = filterFrequency(settings.filterCutoff);
        filterLeft.design(settings.filterType - 1, hz, sampleRate, kFilterQ, 0.0);
        filterRight.design(settings.filterType - 1, hz, sampleRate, kFilterQ, 0.0);
    }

    effects.setParameters(settings);
}

void MInstrument::setTempo(float bpm, int newBeatsPerBar)
{
    if (!(std::fabs(tempo - bpm) > kTempoTolerance) && newBeatsPerBar == beatsPerBar)
        return;
    tempo = bpm;
    beatsPerBar = newBeatsPerBar;
    effects.setTempo(bpm, newBeatsPerBar);
    if (settings.delayEnabled)
        effects.setParameters(settings);
}

void MInstrument::setSampleRate(float rate)
{
    sampleRate = rate;
    effects.prepare(MProcessSpec{rate});
    effects.setTempo(tempo, beatsPerBar);
    lfo.setSampleRate(rate);
    if (!suspended)
        for (auto& group : groups)
            group->updateZones();
    // The filter, the LFO increment and the effect times depend on the rate:
    // derive them now rather than at some later settings change. The host
    // does not render while it prepares, so this is safe to do in place.
    deriveSettings();
}

void MInstrument::setPitchBend(float position)
{
    pitchBend = position;
    bendRatioTarget = semitonesToRatio(static_cast<float>(bendRange) * position);
}
