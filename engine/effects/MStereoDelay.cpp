#include "engine/effects/MStereoDelay.h"

#include <algorithm>
#include <cmath>

MStereoDelay::MStereoDelay()
{
    // Zeroed here too: a line must never be read uninitialised, even before
    // the first prepare.
    allocateLines(kUnpreparedLineFrames);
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

// The feedback path takes the unfiltered read, so each line runs ahead of
// its wet filters, and each filter sees the same sequence as in a per-sample
// loop.
void MStereoDelay::process(const MStereoBlock& block) noexcept
{
    float readLeft[kChunkFrames];
    float readRight[kChunkFrames];
    for (int start = 0; start < block.frames; start += kChunkFrames) {
        const int frames = std::min(kChunkFrames, block.frames - start);
        float* inLeft = block.left + start;
        float* inRight = block.right + start;
        runLine(left, inLeft, readLeft, frames);
        runLine(right, inRight, readRight, frames);
        left.lowPass.process({readLeft, frames});
        left.highPass.process({readLeft, frames});
        right.lowPass.process({readRight, frames});
        right.highPass.process({readRight, frames});
        for (int i = 0; i < frames; ++i) {
            const float m = mix.getNextValue();
            inLeft[i] = (1.0f - m) * inLeft[i] + readLeft[i] * m;
            inRight[i] = (1.0f - m) * inRight[i] + readRight[i] * m;
        }
    }
}

void MStereoDelay::runLine(Line& line, const float* in, float* read, int frames) const noexcept
{
    const int length = std::min(line.length, capacity);
    line.written = std::max(line.written, std::max(length, 1));
    for (int i = 0; i < frames; ++i) {
        read[i] = line.data[line.position];
        line.data[line.position] = read[i] * feedback + in[i];
        ++line.position;
        // A length shortened while the position lay beyond it also wraps here.
        if (line.position >= length)
            line.position = 0;
    }
}

void MStereoDelay::allocateLines(int frames)
{
    capacity = frames;
    for (Line* line : {&left, &right}) {
        line->data.reset(new float[static_cast<std::size_t>(frames)]());
        line->written = 0;
        line->position = 0;
    }
}

void MStereoDelay::clearLines() noexcept
{
    for (Line* line : {&left, &right}) {
        std::fill_n(line->data.get(), line->written, 0.0f);
        line->written = 0;
        line->position = 0;
    }
}

void MStereoDelay::prepare(const MStageSetup& setup)
{
    const double rate = setup.sampleRate;
    // Lengths are (int)(rate x seconds) in single precision: one frame more
    // than the longest time's product covers its rounding.
    const double longest = std::ceil(static_cast<double>(static_cast<float>(rate) * kMaxTimeSeconds)) + 1.0;
    const int frames = std::isfinite(longest) && longest > 0.0
                           ? static_cast<int>(std::min(longest, static_cast<double>(kLineLength)))
                           : kLineLength;
    if (frames != capacity)
        allocateLines(frames);
    else
        clearLines();
    mix.reset(static_cast<int>(std::floor(rate * kMixRampSeconds)));
    const double q = static_cast<double>(1.0f / std::sqrt(2.0f));
    const double lowPassHz = std::min(kLowPassHz, kLowPassMaxFractionOfRate * rate);
    for (Line* line : {&left, &right}) {
        line->highPass.design(MDelayBiquad::highPass, kHighPassHz, rate, q, 0.0);
        line->lowPass.design(MDelayBiquad::lowPass, lowPassHz, rate, q, 0.0);
    }
}

void MStereoDelay::reset() noexcept
{
    clearLines();
    mix.setCurrentAndTargetValue(mix.getTargetValue());
    for (Line* line : {&left, &right}) {
        line->highPass.reset();
        line->lowPass.reset();
    }
}
