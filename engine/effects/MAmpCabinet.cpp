#include "engine/effects/MAmpCabinet.h"

#include "data/engine/CabinetImpulseResponse.h"
#include "data/engine/DiodeClipperCurve.h"
#include "engine/dsp/FloatLanes.h"
#include "engine/dsp/Interpolation.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {
// The drive the object is built with, reached from a ramp aimed at 0.99 so
// that the first setDrive always designs the stage.
constexpr float kInitialDriveTarget = 0.99f;
constexpr float kInitialDrive = 0.9f;
constexpr double kInitialRate = 44100.0;
// Brings the clipper's output (about +-0.16) back to line level.
constexpr float kOutputGain = 6.2215986f;
constexpr float kOutputTrim = 0.38f;
// The input gain setting 0 .. 1 spans 0 .. 1.5 at the stage input.
constexpr float kInputGainRange = 1.5f;
// The cabinet runs at a low level inside the convolver and is brought back
// up afterwards (0.02 x 2.7 = 0.054 overall).
constexpr float kCabinetInputScale = 0.02f;
constexpr float kCabinetOutputScale = 2.7f;
constexpr std::size_t kCabinetHeadBlock = 128;

// NaN maps to 0: floor(NaN) would index the clipper table out of range.
inline float limitClipperInput(float y) noexcept
{
    if (y > MAmpCabinet::kClipperInputLimit)
        return MAmpCabinet::kClipperInputLimit;
    if (y < -MAmpCabinet::kClipperInputLimit)
        return -MAmpCabinet::kClipperInputLimit;
    return y == y ? y : 0.0f;
}

inline float diodeClipper(float y) noexcept
{
    const float p = limitClipperInput(y) * kDiodeClipperCurveStepsPerUnit + kDiodeClipperCurveCentre;
    const int i = static_cast<int>(std::floor(p));
    const float f = p - static_cast<float>(i);
    const float* t = kDiodeClipperCurve.data();
    if (f == 0.0f)
        return t[i];
    return interpolateLanes<InterpolationType::optimal, ScalarLanes>(f, t[i - 1], t[i], t[i + 1], t[i + 2]);
}
} // namespace

MAmpCabinet::MAmpCabinet(Role role) : part(role)
{
    drive.reset(kRampSteps);
    drive.setTargetValue(kInitialDriveTarget);
    lastDesignedDrive = kInitialDriveTarget;
    setDrive(kInitialDrive, kInitialRate);
    gain.reset(kRampSteps);
    gain.setTargetValue(1.0f);
    mix.reset(kRampSteps);
    mix.setTargetValue(1.0f);
    prepare(MStageSetup{storedRate});
    // The convolver keeps its own spectra of the response: no copy is kept.
    if (part == cabinet)
        convolver.init(kCabinetHeadBlock, kCabinetImpulseResponse.data(), kCabinetImpulseResponse.size());
}

void MAmpCabinet::setDrive(float newDrive, double rate, int parameterUpdates)
{
    drive.setTargetValue(newDrive);
    const float smoothed = drive.skip(parameterUpdates < 1 ? 1 : parameterUpdates);
    const float newRate = static_cast<float>(rate);
    if (smoothed == lastDesignedDrive && newRate == storedRate)
        return;
    storedRate = newRate;
    lastDesignedDrive = smoothed;
    stage.design(newDrive, static_cast<double>(kOversampling) * storedRate);
}

void MAmpCabinet::prepare(const MStageSetup& /*setup*/)
{
    outputLowPass.design(storedRate * 0.5f, kOversampling * storedRate);
    stage.reset();
}

void MAmpCabinet::reset() noexcept
{
    previousInput = 0.0f;
    stage.reset();
    outputLowPass.reset();
    drive.setCurrentAndTargetValue(drive.getTargetValue());
    gain.setCurrentAndTargetValue(gain.getTargetValue());
    mix.setCurrentAndTargetValue(mix.getTargetValue());
    if (part == cabinet)
        convolver.clear();
}

void MAmpCabinet::process(const MMonoBlock& block) noexcept
{
    if (part == amplifier)
        processAmplifier(block);
    else
        processCabinet(block);
}

// Each filter sees the same sequence as a per-sample loop, so the output is
// the same; the chunk only keeps the oversampled scratch small.
void MAmpCabinet::processAmplifier(const MMonoBlock& block) noexcept
{
    std::array<float, kChunkFrames * kOversampling> sub;
    for (int start = 0; start < block.frames; start += kChunkFrames) {
        const int frames = std::min(kChunkFrames, block.frames - start);
        float* x = block.samples + start;
        // The linear path from the previous input to each input, at the
        // input gain (one ramp step per sub-sample).
        for (int f = 0; f < frames; ++f) {
            const float step = (x[f] - previousInput) / static_cast<float>(kOversampling);
            for (int k = 1; k <= kOversampling; ++k) {
                const float u = static_cast<float>(k) * step + previousInput;
                sub[f * kOversampling + k - 1] = (gain.getNextValue() * kInputGainRange) * u;
            }
            previousInput = x[f];
        }
        const MMonoBlock oversampled{sub.data(), frames * kOversampling};
        stage.process(oversampled);
        for (int i = 0; i < oversampled.frames; ++i)
            sub[i] = diodeClipper(sub[i]);
        outputLowPass.process(oversampled);
        // Only the last sub-sample of each frame is kept: the low-pass at
        // half the base rate stands in for a decimation filter.
        for (int f = 0; f < frames; ++f) {
            const float m = mix.getNextValue();
            const float wet = sub[f * kOversampling + kOversampling - 1];
            x[f] = (1.0f - m) * x[f] + m * (wet * kOutputGain) * kOutputTrim;
        }
    }
}

// One sample per convolver call: the convolver's rounding depends on how its
// input is chunked, and the cabinet's output stays the same for any block
// length this way.
void MAmpCabinet::processCabinet(const MMonoBlock& block) noexcept
{
    for (int i = 0; i < block.frames; ++i) {
        float& x = block.samples[i];
        x = kCabinetInputScale * x;
        convolver.process(&x, &x, 1);
        x = kCabinetOutputScale * x;
    }
}
