#pragma once

#include "engine/dsp/MAudioBlock.h"
#include "engine/dsp/MDelayBiquad.h"
#include "engine/dsp/MStageSetup.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

// The effects chain's echo: a left and a right delay line with their own
// lengths, one shared feedback amount, a smoothed wet/dry mix, and a low-pass
// then a high-pass on each wet signal (the feedback path is unfiltered).
class MStereoDelay {
public:
    // 8 s at 192,000 Hz; longer lengths (higher rates) are clamped to this.
    static constexpr int kLineLength = 1536000;
    // Frames a new delay's lines hold until prepare sizes them for the rate
    // (lengths beyond them wrap at the end of the line).
    static constexpr int kUnpreparedLineFrames = 1;
    static constexpr float kMaxTimeSeconds = 8.0f;
    // The mix ramp's steps before the first prepare (0.01 s at 44,100 Hz).
    static constexpr int kInitialMixRampSteps = 441;
    static constexpr double kMixRampSeconds = 0.01;
    static constexpr double kHighPassHz = 150.0;
    static constexpr double kLowPassHz = 12000.0;
    // The wet low-pass moves down at low rates to stay stable: at 22,050 Hz
    // 12 kHz lies above Nyquist, and at 24,000 Hz exactly on it.
    static constexpr double kLowPassMaxFractionOfRate = 0.45;
    // Frames whose line reads are gathered at a time (scratch on the stack).
    static constexpr int kChunkFrames = 64;

    MStereoDelay();

    MStereoDelay(const MStereoDelay&) = delete;
    MStereoDelay& operator=(const MStereoDelay&) = delete;

    // Audio thread: no allocation, no locks. In place.
    void process(const MStereoBlock& block) noexcept;

    // A time above 8 s is ignored; otherwise length = (int)(rate * seconds),
    // limited to the line (a length of 0 behaves as one sample).
    void setTimeLeft(float seconds, float rate);
    void setTimeRight(float seconds, float rate);
    void setFeedback(float value) { feedback = value; }
    void setMix(float value) { mix.setTargetValue(value); }

    // Allocates both lines for the longest time at this rate (at most
    // kLineLength frames), zeroed, with their positions; settles the mix
    // ramp, now running over 0.01 s of the new rate, at its target and
    // redesigns the wet filters (their state stays). Line lengths are kept in
    // samples.
    void prepare(const MStageSetup& setup);
    // Zeroes the part of both lines written since they were last zeroed,
    // positions and wet filter states and settles the mix ramp at its
    // target. No allocation.
    void reset() noexcept;

    int lengthLeft() const { return left.length; }
    int lengthRight() const { return right.length; }
    float timeLeft() const { return left.time; }
    float feedbackAmount() const { return feedback; }
    float mixTarget() const { return mix.getTargetValue(); }
    const MDelayBiquad& lowPassFilter(int channel) const { return channel == 0 ? left.lowPass : right.lowPass; }
    const MDelayBiquad& highPassFilter(int channel) const { return channel == 0 ? left.highPass : right.highPass; }

private:
    struct Line {
        std::unique_ptr<float[]> data;
        int position = 0;
        int length = 0;
        // Frames from the start that may hold something other than zero.
        int written = 0;
        float time = 0.0f;
        MDelayBiquad highPass;
        MDelayBiquad lowPass;
    };

    static void setTime(Line& line, float seconds, float rate);
    void allocateLines(int frames);
    void clearLines() noexcept;
    // Reads each frame's delayed sample into read, writes the input plus
    // feedback, and moves the position on.
    void runLine(Line& line, const float* in, float* read, int frames) const noexcept;

    Line left;
    Line right;
    int capacity = 0;
    float feedback = 0.0f;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> mix;
};
