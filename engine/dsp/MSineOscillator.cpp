/*
 * Every change of frequency or rate recomputes the phase step, frequency times 2π over rate, and
 * leaves the phase untouched.
 */
#include "engine/dsp/MSineOscillator.h"

MSineOscillator::MSineOscillator(float frequencyHz_, double rateHz)
    : twoPi(2.0f * 2.0f * std::acos(0.0f)), frequencyHz(frequencyHz_), rate(static_cast<float>(rateHz))
{
    updateIncrement();
}

void MSineOscillator::setFrequency(float hz)
{
    frequencyHz = hz;
    updateIncrement();
}

void MSineOscillator::prepare(const MStageSetup& setup)
{
    rate = static_cast<float>(setup.sampleRate);
    updateIncrement();
}
