#include "engine/effects/MOpAmpStage.h"

namespace {
// Component values of the modelled stage; the drive sweeps R1 from
// 1,004,700 ohm (clean, gain ~2) down to 4,700 ohm (gain ~214).
constexpr double kC1 = 0.047e-6;                // 47 nF
constexpr double kC2 = 10e-12;                  // 10 pF
constexpr double kR2 = 1000000.0;               // feedback resistor
constexpr float kR1Range = 1000000.0f;          // drive potentiometer
constexpr float kR1Minimum = 4700.0f;           // series resistor at full drive
} // namespace

void MOpAmpStage::design(float drive, double oversampledRate)
{
    const double r1 = (1.0f - drive) * kR1Range + kR1Minimum;
    const double k = 2.0 / (1.0 / oversampledRate);
    const double t1 = kC1 * r1 + kC2 * kR2;
    const double m = t1 + kC1 * kR2;
    const double p = kC1 * kC2 * r1 * kR2;
    const double kk = k * k;
    c.n0 = static_cast<float>(1.0 + m * k + p * kk);
    c.n1 = static_cast<float>(2.0 - 2.0 * p * kk);
    c.n2 = static_cast<float>(1.0 - m * k + p * kk);
    c.d0 = static_cast<float>(1.0 + t1 * k + p * kk);
    c.d1 = static_cast<float>(2.0 - 2.0 * p * kk);
    c.d2 = static_cast<float>(1.0 - t1 * k + p * kk);
}
