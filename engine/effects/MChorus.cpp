#include "engine/effects/MChorus.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float kInitialValue = 0.5f;
constexpr float kInitialOscillatorHz = 440.0f;
constexpr double kInitialRate = 44100.0;
// Sweep widths: the left line's centre sits at 200 x base delay, the right
// one's at 220 x base delay; the sine (offset to stay positive) adds up to
// 201 x depth samples.
constexpr float kLeftCentreScale = 200.0f;
constexpr float kRightCentreScale = 220.0f;
constexpr double kSweepOffset = 1.01;
constexpr double kSweepScale = 100.0;
constexpr double kLeftOffset = 0.002;
constexpr double kRightOffset = 0.0015;

int lineLengthFor(float rate)
{
    const double samples = static_cast<double>(rate) * MChorus::kLineSeconds;
    if (!(samples >= 1.0))
        return 1; // also NaN: a line needs one element
    return static_cast<int>(std::min(samples, static_cast<double>(MChorus::kMaxLineLength)));
}

float sweep(float sine, float depthNow)
{
    return static_cast<float>((sine + kSweepOffset) * depthNow * kSweepScale);
}
} // namespace

MChorus::MChorus()
    : depth(kInitialValue), mix(kInitialValue), lfoLeft(kInitialOscillatorHz, kInitialRate),
      lfoRight(kInitialOscillatorHz, kInitialRate)
{
    depth.reset(kRampSteps);
    mix.reset(kRampSteps);
    prepare(static_cast<float>(kInitialRate));
    delayLeft = delayRight = 0.0f;
}

void MChorus::prepare(float rate)
{
    const int length = lineLengthFor(rate);
    lineLeft.resize(length);
    lineRight.resize(length);
    delayLeft = delayRight = 0.0f;
    lfoLeft.setFrequency(kPreparedLeftHz);
    lfoLeft.setRate(rate);
    lfoRight.setFrequency(kPreparedRightHz);
    lfoRight.setRate(rate);
}

void MChorus::setRate(float hz)
{
    lfoLeft.setFrequency(hz);
    lfoRight.setFrequency(kRightRateRatio * hz);
}

void MChorus::process(float& left, float& right) noexcept
{
    const float a = depth.getNextValue();
    const float sineLeft = lfoLeft.nextSample();
    const float sineRight = lfoRight.nextSample();
    delayLeft = static_cast<float>((kBaseDelay * kLeftCentreScale + sweep(sineLeft, a)) + kLeftOffset);
    delayRight = static_cast<float>((sweep(sineRight, a) + kBaseDelay * kRightCentreScale) + kRightOffset);

    const float heldLeft = lineLeft.read(delayLeft);
    const float heldRight = lineRight.read(delayRight);
    lineLeft.write(kCrossFeedback * heldRight + left);
    lineRight.write(kCrossFeedback * heldLeft + right);

    const float m = mix.getNextValue();
    left = (1.0f - m) * left + m * heldLeft;
    right = (1.0f - m) * right + m * heldRight;
}
