#include "engine/MInstrument.h"

#include <cmath>

#include "engine/Tables.h"

namespace {

// Below this the master gain is silence.
constexpr float kSilentGain = 1.0e-6f;

// Balance law: the side away from the pan keeps full gain, the other side
// falls linearly. NaN leaves the gains as they are.
void balanceGains(float pan, float& left, float& right)
{
    if (std::isnan(pan))
        return;
    if (pan <= 0.0f) {
        left = 1.0f;
        right = std::fabs(pan + 1.0f);
    } else {
        left = std::fabs(1.0f - pan);
        right = 1.0f;
    }
}

// The output filter's cutoff in whole hertz, 20 Hz to 20 kHz over 0 .. 1. A
// value from a file that is not a number or lies far outside the range
// gives the nearest end instead of an undefined conversion.
double filterFrequency(float cutoff)
{
    const float hz = 20.0f + 19980.0f * cutoff;
    if (!(hz >= 0.0f))
        return 0.0;
    if (hz >= 2.0e9f)
        return 2.0e9;
    return static_cast<double>(static_cast<std::int32_t>(hz));
}

} // namespace

void MInstrument::applySettings()
{
    const float target = dbToGain(settings.volume);
    gainTarget = target < kSilentGain ? 0.0f : target;
    balanceGains(settings.pan, panGainLeft, panGainRight);

    lfo.setFrequency(settings.lfoRate);
    lfo.setWaveform(settings.lfoWaveform);

    if (settings.filterType > 0) {
        const double frequency = filterFrequency(settings.filterCutoff);
        filterLeft.design(settings.filterType - 1, frequency, sampleRate, 1.0, 0.0);
        filterRight.design(settings.filterType - 1, frequency, sampleRate, 1.0, 0.0);
    }

    effects.setParameters(settings);

    if (delegate != nullptr)
        delegate->settingsApplied();
}
