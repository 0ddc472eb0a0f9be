#pragma once

#include "engine/dsp/MAudioBlock.h"
#include "engine/dsp/MDelayLine.h"
#include "engine/dsp/MStageSetup.h"
#include "engine/dsp/MSineOscillator.h"

#include <juce_audio_basics/juce_audio_basics.h>

// The effects chain's stereo chorus: each channel reads its own short line at
// a position swept by its own sine oscillator, the two lines feed each other
// crosswise, and a smoothed mix blends the delayed signal with the input.
class MChorus {
public:
    static constexpr int kRampSteps = 441;
    static constexpr double kLineSeconds = 0.1;
    // 0.1 s at 768,000 Hz; the widest sweep needs only 311 samples, so the
    // cap only keeps absurd host rates from absurd allocations.
    static constexpr int kMaxLineLength = 76800;
    // Rates the oscillators run at after every prepare, until the settings
    // set the chorus rate again.
    static constexpr float kPreparedLeftHz = 0.7f;
    static constexpr float kPreparedRightHz = 0.9f;
    // The right sweep runs 1.2 times as fast as the left one.
    static constexpr float kRightRateRatio = 1.2f;
    // Frames whose ramp and sweep values are computed at a time (scratch on
    // the stack).
    static constexpr int kChunkFrames = 64;

    MChorus();

    // Allocates: both lines resized to 0.1 s of the rate in single precision
    // (at least one sample) and cleared; oscillators at 0.7 and 0.9 Hz for
    // the new rate, their phases kept.
    void prepare(const MStageSetup& setup);
    // Zeroes both lines, current delays and oscillator phases and settles
    // the ramps at their targets. No allocation.
    void reset() noexcept;

    // Audio thread: no allocation, no locks. In place.
    void process(const MStereoBlock& block) noexcept;

    // Left oscillator at hz, right at 1.2 x hz.
    void setRate(float hz);
    void setDepth(float value) { depth.setTargetValue(value); }
    void setMix(float value) { mix.setTargetValue(value); }

    float delayLeftSamples() const { return delayLeft; }
    float delayRightSamples() const { return delayRight; }
    const MSineOscillator& oscillator(int channel) const { return channel == 0 ? lfoLeft : lfoRight; }
    const MDelayLine& line(int channel) const { return channel == 0 ? lineLeft : lineRight; }
    float depthTarget() const { return depth.getTargetValue(); }
    float mixTarget() const { return mix.getTargetValue(); }

private:
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> depth;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> mix;
    // Centre of both sweeps, in units of 200 (left) and 220 (right) samples.
    static constexpr float kBaseDelay = 0.5f;
    static constexpr float kCrossFeedback = 0.45f;
    float delayLeft = 0.0f;
    float delayRight = 0.0f;
    MSineOscillator lfoLeft;
    MSineOscillator lfoRight;
    MDelayLine lineLeft;
    MDelayLine lineRight;
};
