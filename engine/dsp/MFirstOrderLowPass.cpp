/*
 * Designs a bilinear first-order low-pass from k = cot(pi x cutoff / rate); the constructor starts
 * at 22050 Hz for 44100 Hz, and every design clears the state.
 */
#include "engine/dsp/MFirstOrderLowPass.h"

#include <cmath>

namespace {
constexpr float kTwoPi = 6.2831853f;
constexpr float kInitialCutoff = 22050.0f;
constexpr float kInitialRate = 44100.0f;
} // namespace

MFirstOrderLowPass::MFirstOrderLowPass() { design(kInitialCutoff, kInitialRate); }

void MFirstOrderLowPass::design(float cutoff, float rate)
{
    const float halfAngle = (cutoff * kTwoPi) / rate * 0.5f;
    // At cutoff = rate / 2 the half angle is about pi/2, so k is near 0, which puts b0, b1 and a1
    // near 1.
    const float k = static_cast<float>(1.0 / std::tan(static_cast<double>(halfAngle)));
    b0 = 1.0f / (1.0f + k);
    b1 = b0;
    a1 = (1.0f - k) / (1.0f + k);
    reset();
}
