/*
 * Designs the delay's cookbook low- or high-pass section. Any type but highPass gets the low-pass
 * numerator, and freq, rate and q go into the formulas without clamping.
 */
#include "engine/dsp/MDelayBiquad.h"

#include <cmath>

void MDelayBiquad::design(int type, double freq, double rate, double q, double /*gain*/)
{
    const double w0 = freq * 6.283185307179586 / rate;
    const double s = std::sin(w0);
    const double c = std::cos(w0);
    const double alpha = s / (2.0 * q);
    const double a0 = 1.0 + alpha;
    const double nb0 = type == highPass ? (1.0 + c) / 2.0 : (1.0 - c) / 2.0;
    const double nb1 = type == highPass ? -(1.0 + c) : 1.0 - c;
    b0 = static_cast<float>(nb0 / a0);
    b1 = static_cast<float>(nb1 / a0);
    // Both numerators are symmetric, so b2 always equals b0.
    b2 = b0;
    a1 = static_cast<float>(-2.0 * c / a0);
    a2 = static_cast<float>((1.0 - alpha) / a0);
}
