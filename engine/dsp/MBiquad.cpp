/*
 * Designs the cookbook second-order sections into MBiquad's five coefficients and leaves its state
 * untouched. A type outside the enum or a bad rate gives the identity. Otherwise the frequency is
 * clamped and sine, cosine and alpha are computed once. Types 0 to 5 share one denominator and are
 * normalised in double; peaking and the shelves derive A from gainDb and round each term to float
 * before normalising.
 */
#include "engine/dsp/MBiquad.h"

#include <cmath>

namespace {

constexpr double kTwoPi = 6.283185307179586;

} // namespace

void MBiquad::design(int type, double freq, double rate, double Q, double gainDb)
{
    // !(rate > 0.0) rejects zero, negative and NaN rates, and isfinite rejects infinity; b0 = 1
    // with every other coefficient 0 makes y equal x.
    if (type < lowPass || type > highShelf || !(rate > 0.0) || !std::isfinite(rate)) {
        b0 = 1.0f;
        b1 = b2 = a1 = a2 = 0.0f;
        return;
    }
    // The upper clamp follows the rate: at 48000 Hz it is 23520 Hz, at 44100 Hz 21609 Hz.
    const double top = kMaxFrequencyRatio * rate;
    if (!(freq >= kMinFrequency))  // also NaN
        freq = kMinFrequency;
    if (freq > top)
        freq = top;

    const double w0 = freq * kTwoPi / rate;
    const double s = std::sin(w0);
    const double c = std::cos(w0);
    const double alpha = s / (2.0 * Q);

    // Types 0 to 5 share the denominator terms 1 + alpha, -2cos and 1 - alpha; only the numerator
    // differs by type.
    if (type <= allPass) {
        double nb0 = 0.0, nb1 = 0.0, nb2 = 0.0;
        const double a0 = 1.0 + alpha, na1 = -2.0 * c, na2 = 1.0 - alpha;
        switch (type) {
        case lowPass: nb0 = (1.0 - c) / 2.0; nb1 = 1.0 - c; nb2 = (1.0 - c) / 2.0; break;
        case highPass: nb0 = (1.0 + c) / 2.0; nb1 = -(1.0 + c); nb2 = (1.0 + c) / 2.0; break;
        case bandPassSkirt: nb0 = s / 2.0; nb1 = 0.0; nb2 = -s / 2.0; break;
        case bandPassPeak: nb0 = alpha; nb1 = 0.0; nb2 = -alpha; break;
        case notch: nb0 = 1.0; nb1 = -2.0 * c; nb2 = 1.0; break;
        default: nb0 = 1.0 - alpha; nb1 = -2.0 * c; nb2 = 1.0 + alpha; break;  // all-pass
        }
        b0 = static_cast<float>(nb0 / a0);
        b1 = static_cast<float>(nb1 / a0);
        b2 = static_cast<float>(nb2 / a0);
        a1 = static_cast<float>(na1 / a0);
        a2 = static_cast<float>(na2 / a0);
        return;
    }

    // A is the square root of the linear gain: gainDb 6 gives A about 1.413, whose square, about
    // 1.995, is the peaking section's gain at freq.
    const double A = std::pow(10.0, gainDb / 40.0);
    const double rootAAlpha = std::sqrt(A) * s / Q;  // 2 * sqrt(A) * alpha
    double nb0, nb1, nb2, na0, na1, na2;
    switch (type) {
    case peaking:
        nb0 = 1.0 + alpha * A; nb1 = -2.0 * c; nb2 = 1.0 - alpha * A;
        na0 = 1.0 + alpha / A; na1 = -2.0 * c; na2 = 1.0 - alpha / A;
        break;
    case lowShelf:
        nb0 = A * ((A + 1.0) - (A - 1.0) * c + rootAAlpha);
        nb1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * c);
        nb2 = A * ((A + 1.0) - (A - 1.0) * c - rootAAlpha);
        na0 = (A + 1.0) + (A - 1.0) * c + rootAAlpha;
        na1 = -2.0 * ((A - 1.0) + (A + 1.0) * c);
        na2 = (A + 1.0) + (A - 1.0) * c - rootAAlpha;
        break;
    default:  // high shelf
        nb0 = A * ((A + 1.0) + (A - 1.0) * c + rootAAlpha);
        nb1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * c);
        nb2 = A * ((A + 1.0) + (A - 1.0) * c - rootAAlpha);
        na0 = (A + 1.0) - (A - 1.0) * c + rootAAlpha;
        na1 = 2.0 * ((A - 1.0) - (A + 1.0) * c);
        na2 = (A + 1.0) - (A - 1.0) * c - rootAAlpha;
        break;
    }
    // These three types round every coefficient to single precision before
    // normalising.
    const double a0 = static_cast<float>(na0);
    // Each quotient is taken in double and rounded once more to single precision on storing.
    b0 = static_cast<float>(static_cast<float>(nb0) / a0);
    b1 = static_cast<float>(static_cast<float>(nb1) / a0);
    b2 = static_cast<float>(static_cast<float>(nb2) / a0);
    a1 = static_cast<float>(static_cast<float>(na1) / a0);
    a2 = static_cast<float>(static_cast<float>(na2) / a0);
}
