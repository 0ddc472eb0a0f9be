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

float sweep(float sine, float depthNow)
{
    return static_cast<float>((sine + kSweepOffset) * depthNow * kSweepScale);
}
} // namespace

MChorus::MChorus()
    : depth(kInitialValue), mix(kInitialValue), lfoLeft(kInitialOscillatorHz, kInitialRate),
      lfoRight(kInitialOscillatorHz, kInitialRate), lineLeft(kLineSeconds, kMaxLineLength),
      lineRight(kLineSeconds, kMaxLineLength)
{
    depth.reset(kRampSteps);
    mix.reset(kRampSteps);
    prepare(MStageSetup{kInitialRate});
    delayLeft = delayRight = 0.0f;
}

void MChorus::prepare(const MStageSetup& setup)
{
    lineLeft.prepare(setup);
    lineRight.prepare(setup);
    delayLeft = delayRight = 0.0f;
    lfoLeft.setFrequency(kPreparedLeftHz);
    lfoLeft.prepare(setup);
    lfoRight.setFrequency(kPreparedRightHz);
    lfoRight.prepare(setup);
}

void MChorus::reset() noexcept
{
    lineLeft.reset();
    lineRight.reset();
    delayLeft = delayRight = 0.0f;
    lfoLeft.reset();
    lfoRight.reset();
    depth.setCurrentAndTargetValue(depth.getTargetValue());
    mix.setCurrentAndTargetValue(mix.getTargetValue());
}

void MChorus::setRate(float hz)
{
    lfoLeft.setFrequency(hz);
    lfoRight.setFrequency(kRightRateRatio * hz);
}

// The ramps and oscillators do not depend on the signal, so their values for
// a chunk come first; the lines then run per sample, each fed from the other
// line's read of the same sample.
void MChorus::process(const MStereoBlock& block) noexcept
{
    float depthNow[kChunkFrames];
    float sineLeft[kChunkFrames];
    float sineRight[kChunkFrames];
    for (int start = 0; start < block.frames; start += kChunkFrames) {
        const int frames = std::min(kChunkFrames, block.frames - start);
        for (int i = 0; i < frames; ++i)
            depthNow[i] = depth.getNextValue();
        lfoLeft.process({sineLeft, frames});
        lfoRight.process({sineRight, frames});
        float* left = block.left + start;
        float* right = block.right + start;
        for (int i = 0; i < frames; ++i) {
            const float a = depthNow[i];
            delayLeft = static_cast<float>((kBaseDelay * kLeftCentreScale + sweep(sineLeft[i], a)) + kLeftOffset);
            delayRight = static_cast<float>((sweep(sineRight[i], a) + kBaseDelay * kRightCentreScale) + kRightOffset);

            const float heldLeft = lineLeft.read(delayLeft);
            const float heldRight = lineRight.read(delayRight);
            lineLeft.write(kCrossFeedback * heldRight + left[i]);
            lineRight.write(kCrossFeedback * heldLeft + right[i]);

            const float m = mix.getNextValue();
            left[i] = (1.0f - m) * left[i] + m * heldLeft;
            right[i] = (1.0f - m) * right[i] + m * heldRight;
        }
    }
}
