#include "engine/effects/MStereoDelay.h"

#include <algorithm>
#include <cmath>

MStereoDelay::MStereoDelay()
{
    // Zeroed here too: a line must never be read uninitialised, even before
    // the first prepare.
    left.data.reset(new float[kLineLength]());
    right.data.reset(new float[kLineLength]());
    mix.reset(kInitialMixRampSteps);
    mix.setTargetValue(1.0f);
}

void MStereoDelay::setTime(Line& line, float seconds, float rate)
{
    if (seconds > kMaxTimeSeconds)
        return;
    line.time = seconds;
    const float samples = rate * seconds;
    if (!(samples > 0.0f))
        line.length = 0; // also NaN
    else if (samples >= static_cast<float>(kLineLength))
        line.length = kLineLength;
    else
        line.length = static_cast<int>(samples);
}

void MStereoDelay::setTimeLeft(float seconds, float rate) { setTime(left, seconds, rate); }
void MStereoDelay::setTimeRight(float seconds, float rate) { setTime(right, seconds, rate); }

void MStereoDelay::process(const float& inLeft, const float& inRight) noexcept
{
    const float readLeft = left.data[left.position];
    const float readRight = right.data[right.position];
    left.data[left.position] = readLeft * feedback + inLeft;
    ++left.position;
    right.data[right.position] = readRight * feedback + inRight;
    ++right.position;

    const float m = mix.getNextValue();
    const float wetLeft = left.highPass.process(left.lowPass.process(readLeft));
    outLeft = (1.0f - m) * inLeft + wetLeft * m;
    const float wetRight = right.highPass.process(right.lowPass.process(readRight));
    outRight = (1.0f - m) * inRight + wetRight * m;

    // A length shortened while the position lay beyond it also wraps here.
    if (left.position >= left.length)
        left.position = 0;
    if (right.position >= right.length)
        right.position = 0;
}

void MStereoDelay::clear()
{
    std::fill_n(left.data.get(), kLineLength, 0.0f);
    std::fill_n(right.data.get(), kLineLength, 0.0f);
    left.position = right.position = 0;
    outLeft = outRight = 0.0f;
}

void MStereoDelay::prepare(double rate)
{
    clear();
    mix.reset(static_cast<int>(std::floor(rate * kMixRampSeconds)));
    const double q = static_cast<double>(1.0f / std::sqrt(2.0f));
    const double lowPassHz = std::min(kLowPassHz, kLowPassMaxFractionOfRate * rate);
    for (Line* line : {&left, &right}) {
        line->highPass.design(MDelayBiquad::highPass, kHighPassHz, rate, q, 0.0);
        line->lowPass.design(MDelayBiquad::lowPass, lowPassHz, rate, q, 0.0);
    }
}
