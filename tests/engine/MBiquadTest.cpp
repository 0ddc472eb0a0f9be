#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>

#include "engine/dsp/MBiquad.h"
#include "support/StageSteps.h"

namespace {

using kovwin::test::processed;

constexpr double kRate = 44100.0;

// Magnitude of the section's response at a frequency, from its stored
// coefficients.
double magnitude(const MBiquad& f, double hz, double rate = kRate)
{
    // z1 is e^(-jω) with ω = 2π·hz/rate, so the ratio below is H(z) with a0 = 1; at hz = 0 it
    // reduces to |b0+b1+b2| / |1+a1+a2|, and at hz = rate/2, where z1 = -1, to |b0-b1+b2| /
    // |1-a1+a2|.
    const std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * hz / rate);
    const std::complex<double> z2 = z1 * z1;
    const std::complex<double> num = double(f.b0) + double(f.b1) * z1 + double(f.b2) * z2;
    const std::complex<double> den = 1.0 + double(f.a1) * z1 + double(f.a2) * z2;
    return std::abs(num / den);
}

bool isStable(const MBiquad& f)
{
    // The poles of 1 + a1·z^-1 + a2·z^-2 lie inside the unit circle exactly when |a2| < 1 and |a1|
    // < 1 + a2, checked here in float on the stored coefficients.
    return std::fabs(f.a2) < 1.0f && std::fabs(f.a1) < 1.0f + f.a2;
}

MBiquad designed(int type, double freq, double rate = kRate, double q = 1.0, double gainDb = 0.0)
{
    MBiquad f;
    f.design(type, freq, rate, q, gainDb);
    return f;
}

} // namespace

TEST(MBiquad, ResponsesOfTheNineDesigns)
{
    const double f0 = 1000.0, q = 2.0, gainDb = 6.0;
    // 6 dB is a linear peak of 10^(6/20) ≈ 1.995; the shelves reach its square root, about 1.413
    // or half the boost in dB, at f0, and the low-pass, high-pass and skirt band-pass designs
    // reach Q = 2 there.
    const double peak = std::pow(10.0, gainDb / 20.0);
    struct Case {
        int type;
        double atDc, atCentre, nearNyquist;
    };
    const Case cases[] = {
        {MBiquad::lowPass, 1.0, q, 0.0},
        {MBiquad::highPass, 0.0, q, 1.0},
        {MBiquad::bandPassSkirt, 0.0, q, 0.0},
        {MBiquad::bandPassPeak, 0.0, 1.0, 0.0},
        {MBiquad::notch, 1.0, 0.0, 1.0},
        {MBiquad::allPass, 1.0, 1.0, 1.0},
        {MBiquad::peaking, 1.0, peak, 1.0},
        {MBiquad::lowShelf, peak, std::sqrt(peak), 1.0},
        {MBiquad::highShelf, 1.0, std::sqrt(peak), peak},
    };
    for (const Case& c : cases) {
        const MBiquad f = designed(c.type, f0, kRate, q, gainDb);
        EXPECT_TRUE(isStable(f)) << c.type;
        EXPECT_NEAR(magnitude(f, 0.0), c.atDc, 1e-3) << c.type;
        EXPECT_NEAR(magnitude(f, f0), c.atCentre, 1e-3) << c.type;
        EXPECT_NEAR(magnitude(f, kRate / 2.0), c.nearNyquist, 1e-3) << c.type;
    }
}

TEST(MBiquad, GainOnlyShapesThePeakingAndShelfDesigns)
{
    // Type numbers 0 to 5 must give bit-identical coefficients at 0 dB and at 12 dB, so gain
    // enters none of their formulas.
    for (int type = 0; type <= 5; ++type) {
        const MBiquad flat = designed(type, 2500.0, kRate, 1.0, 0.0);
        const MBiquad boosted = designed(type, 2500.0, kRate, 1.0, 12.0);
        EXPECT_EQ(flat.b0, boosted.b0) << type;
        EXPECT_EQ(flat.b1, boosted.b1) << type;
        EXPECT_EQ(flat.b2, boosted.b2) << type;
        EXPECT_EQ(flat.a1, boosted.a1) << type;
        EXPECT_EQ(flat.a2, boosted.a2) << type;
    }
}

TEST(MBiquad, LowPassCoefficientsAreTheDoublePrecisionDesignRounded)
{
    // w0 = 2π·20000/44100 ≈ 2.850 rad and, with Q = 1, alpha = sin(w0)/2; each coefficient is
    // formed in double and rounded to float once, so the exact match needs the design to round
    // only the final quotients.
    const double w0 = 20000.0 * 6.283185307179586 / kRate;
    const double alpha = std::sin(w0) / 2.0, c = std::cos(w0), a0 = 1.0 + alpha;
    const MBiquad f = designed(MBiquad::lowPass, 20000.0);
    EXPECT_EQ(f.b0, static_cast<float>((1.0 - c) / 2.0 / a0));
    EXPECT_EQ(f.b1, static_cast<float>((1.0 - c) / a0));
    EXPECT_EQ(f.b2, static_cast<float>((1.0 - c) / 2.0 / a0));
    EXPECT_EQ(f.a1, static_cast<float>(-2.0 * c / a0));
    EXPECT_EQ(f.a2, static_cast<float>((1.0 - alpha) / a0));
}

TEST(MBiquad, ProcessIsDirectFormOneInSinglePrecision)
{
    MBiquad f = designed(MBiquad::peaking, 300.0, kRate, 0.7, -4.0);
    float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
    const float input[] = {1.0f, -0.5f, 0.25f, 0.0f, 0.0f, 0.75f};
    for (float x : input) {
        // The sum is built in this order, b1·x1 + b0·x first and then the b2, a1 and a2 terms,
        // because float addition is not associative and EXPECT_EQ demands the same bits.
        float expected = f.b1 * x1 + f.b0 * x;
        expected += f.b2 * x2;
        expected -= f.a1 * y1;
        expected -= f.a2 * y2;
        EXPECT_EQ(processed(f, x), expected);
        x2 = x1, x1 = x, y2 = y1, y1 = expected;
    }
    EXPECT_EQ(f.x1, 0.75f);
    EXPECT_EQ(f.x2, 0.0f);
}

TEST(MBiquad, ZeroCoefficientsOutputSilenceWhileTheStateAdvances)
{
    MBiquad f;
    // A default section has all-zero coefficients, so it outputs 0 yet still shifts its history:
    // x1 ends at the last input, x2 at the one before, and y1 at the zero output.
    EXPECT_EQ(processed(f, 0.5f), 0.0f);
    EXPECT_EQ(processed(f, -0.25f), 0.0f);
    EXPECT_EQ(f.x1, -0.25f);
    EXPECT_EQ(f.x2, 0.5f);
    EXPECT_EQ(f.y1, 0.0f);
}

TEST(MBiquad, RedesignKeepsStateAndRepeatsCoefficients)
{
    MBiquad f = designed(MBiquad::lowPass, 5000.0);
    for (float x : {0.3f, -0.2f, 0.9f})
        processed(f, x);
    const MBiquad before = f;
    f.design(MBiquad::lowPass, 5000.0, kRate, 1.0, 0.0);
    // Redesigning with the same parameters leaves the whole object, coefficients and history
    // alike, byte for byte unchanged.
    EXPECT_EQ(std::memcmp(&before, &f, sizeof f), 0);

    f.design(MBiquad::highPass, 5000.0, kRate, 1.0, 0.0);
    EXPECT_EQ(f.x1, before.x1);
    EXPECT_EQ(f.x2, before.x2);
    EXPECT_EQ(f.y1, before.y1);
    EXPECT_EQ(f.y2, before.y2);
    // The next sample combines the new high-pass coefficients with the history left by the
    // low-pass runs.
    float expected = f.b1 * before.x1 + f.b0 * 0.1f;
    expected += f.b2 * before.x2;
    expected -= f.a1 * before.y1;
    expected -= f.a2 * before.y2;
    EXPECT_EQ(processed(f, 0.1f), expected);
}

TEST(MBiquad, DesignFrequenciesStayBetweenOneHertzAndJustBelowHalfTheRate)
{
    struct Case {
        double freq, rate, designedAs;
    };
    // Frequencies are clamped to between 1 Hz and 0.49 × rate: 20000 Hz at 32000 Hz becomes 15680
    // Hz, NaN, zero and negative values become 1 Hz, infinity becomes the upper bound, and 20000
    // Hz at 44100 Hz stays because the bound there is 21609 Hz.
    const Case cases[] = {
        {20000.0, 32000.0, 0.49 * 32000.0},   // cutoff above half a low rate
        {20000.0, 22050.0, 0.49 * 22050.0},
        {16000.0, 32000.0, 0.49 * 32000.0},   // exactly half the rate
        {-500.0, kRate, 1.0},                   // negative cutoff from a file
        {0.0, kRate, 1.0},
        {std::numeric_limits<double>::quiet_NaN(), kRate, 1.0},
        {std::numeric_limits<double>::infinity(), kRate, 0.49 * kRate},
        {20000.0, kRate, 20000.0},              // unchanged from 44.1 kHz up
        {20000.0, 48000.0, 20000.0},
    };
    for (int type = 0; type <= 8; ++type) {
        for (const Case& c : cases) {
            MBiquad f = designed(type, c.freq, c.rate, 1.0, 6.0);
            const MBiquad reference = designed(type, c.designedAs, c.rate, 1.0, 6.0);
            EXPECT_EQ(std::memcmp(&f, &reference, sizeof f), 0) << type << " " << c.freq << " " << c.rate;
            if (c.designedAs > 1.0) {  // a 1 Hz section rounds its poles onto the unit circle
                EXPECT_TRUE(isStable(f)) << type << " " << c.freq << " " << c.rate;
            }
            // Stable or not, 2000 samples of an input cycling from -0.75 to 0.75 in steps of 0.25
            // must leave a finite output.
            float y = 0.0f;
            for (int i = 0; i < 2000; ++i)
                y = processed(f, (i % 7) * 0.25f - 0.75f);
            EXPECT_TRUE(std::isfinite(y)) << type << " " << c.freq << " " << c.rate;
        }
    }
}

TEST(MBiquad, UnknownTypesAndUnusableRatesPassTheInputUnchanged)
{
    // Type numbers outside 0 to 8, and rates that are zero, negative, NaN or infinite, leave a
    // section that outputs each input exactly.
    const int types[] = {-1, 9, 1000};
    for (int type : types) {
        MBiquad f = designed(type, 1000.0);
        EXPECT_EQ(processed(f, 0.5f), 0.5f) << type;
        EXPECT_EQ(processed(f, -0.125f), -0.125f) << type;
    }
    const double rates[] = {0.0, -44100.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()};
    for (double rate : rates) {
        MBiquad f = designed(MBiquad::lowPass, 1000.0, rate);
        EXPECT_EQ(processed(f, 0.5f), 0.5f) << rate;
    }
}
