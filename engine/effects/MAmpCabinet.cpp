#include "engine/effects/MAmpCabinet.h"

#include "data/engine/CabinetImpulseResponse.h"
#include "data/engine/DiodeClipperCurve.h"
#include "engine/dsp/FloatLanes.h"
#include "engine/dsp/Interpolation.h"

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

MAmpCabinet::MAmpCabinet() : impulseResponse(kCabinetImpulseResponseLength, 0.0f)
{
    drive.reset(kRampSteps);
    drive.setTargetValue(kInitialDriveTarget);
    lastDesignedDrive = kInitialDriveTarget;
    setDrive(kInitialDrive, kInitialRate);
    gain.reset(kRampSteps);
    gain.setTargetValue(1.0f);
    mix.reset(kRampSteps);
    mix.setTargetValue(1.0f);
    prepare();
    loadImpulseResponse();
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

void MAmpCabinet::prepare()
{
    outputLowPass.design(storedRate * 0.5f, kOversampling * storedRate);
    stage.clearState();
}

void MAmpCabinet::loadImpulseResponse()
{
    impulseResponse.assign(kCabinetImpulseResponse.begin(), kCabinetImpulseResponse.end());
    convolver.reset();
    convolver.init(kCabinetHeadBlock, impulseResponse.data(), impulseResponse.size());
}

void MAmpCabinet::processAmp(float& x) noexcept
{
    const float step = (x - previousInput) / static_cast<float>(kOversampling);
    for (int k = 1; k <= kOversampling; ++k) {
        float u = static_cast<float>(k) * step + previousInput;
        u = (gain.getNextValue() * kInputGainRange) * u;
        subSamples[k - 1] = outputLowPass.process(diodeClipper(stage.process(u)));
    }
    previousInput = x;
    const float m = mix.getNextValue();
    x = (1.0f - m) * x + m * (subSamples[kOversampling - 1] * kOutputGain) * kOutputTrim;
}

void MAmpCabinet::processCabinet(float& x) noexcept
{
    x = kCabinetInputScale * x;
    convolver.process(&x, &x, 1);
    x = kCabinetOutputScale * x;
}
