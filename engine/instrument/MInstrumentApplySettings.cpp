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
    const float target = dbToGain(instrumentSettings.volume);
    masterGainTarget = target < kSilentGain ? 0.0f : target;

    applyBalanceLaw(instrumentSettings.pan, balanceLeft, balanceRight);

    instrumentLfo.setFrequency(instrumentSettings.lfoRate);
    instrumentLfo.setWaveform(instrumentSettings.lfoWaveform);

    const float sampleRate = context.sampleRate;
    if (instrumentSettings.filterType > codeOf(FilterType::none) && sampleRate > 0.0f) {
        // The design keeps the frequency below half the rate.
        const double hz = filterFrequency(instrumentSettings.filterCutoff);
        outputFilterLeft.design(instrumentSettings.filterType - codeOf(FilterType::lowPass), hz, sampleRate, kFilterQ, 0.0);
        outputFilterRight.design(instrumentSettings.filterType - codeOf(FilterType::lowPass), hz, sampleRate, kFilterQ, 0.0);
    }

    effectsChain.setParameters(instrumentSettings);
}

void MInstrument::setTempo(float bpm, int newBeatsPerBar)
{
    if (!(std::fabs(hostTempo - bpm) > kTempoTolerance) && newBeatsPerBar == hostBeatsPerBar)
        return;
    hostTempo = bpm;
    hostBeatsPerBar = newBeatsPerBar;
    effectsChain.setTempo(bpm, newBeatsPerBar);
    if (instrumentSettings.delayEnabled)
        effectsChain.setParameters(instrumentSettings);
}

void MInstrument::setSampleRate(float rate)
{
    context.sampleRate = rate;
    effectsChain.prepare(MStageSetup{rate});
    effectsChain.setTempo(hostTempo, hostBeatsPerBar);
    instrumentLfo.setSampleRate(rate);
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
    bendPosition = position;
    bendTarget = semitonesToRatio(static_cast<float>(bendSemitones) * position);
}
