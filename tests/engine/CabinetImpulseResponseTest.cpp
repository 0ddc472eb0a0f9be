/*
 * Checks the built-in cabinet impulse response table. It confirms that every tap is a 16-bit value
 * scaled by 2^-15, that tap 16 is the peak and that the tail ends in zeros. It also checks how the
 * table's energy is spread over its taps and what its frequency response looks like at 44.1 kHz.
 */
#include "data/engine/CabinetImpulseResponse.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Evaluates the table's discrete-time Fourier transform at hz for the given rate by weighting each
// tap with the cosine and negative sine of its phase, then returns the power in decibels; 10·log10
// of re²+im² equals 20·log10 of the magnitude.
double gainDbAt(double hz, double rate = 44100.0)
{
    double re = 0.0, im = 0.0;
    for (int n = 0; n < kCabinetImpulseResponseLength; ++n) {
        const double w = 2.0 * kPi * hz * n / rate;
        re += kCabinetImpulseResponse[n] * std::cos(w);
        im -= kCabinetImpulseResponse[n] * std::sin(w);
    }
    return 10.0 * std::log10(re * re + im * im);
}

} // namespace

TEST(CabinetImpulseResponse, HasSixteenBitTapsItsOnsetPeakAndSilentEnd)
{
    for (int n = 0; n < kCabinetImpulseResponseLength; ++n) {
        const float scaled = kCabinetImpulseResponse[n] * 32768.0f;
        ASSERT_EQ(scaled, std::round(scaled)) << "tap " << n << " is not a multiple of 2^-15";
    }
    EXPECT_EQ(kCabinetImpulseResponse[0] * 32768.0f, -139.0f);
    EXPECT_EQ(kCabinetImpulseResponse[1] * 32768.0f, -210.0f);
    EXPECT_EQ(kCabinetImpulseResponse[2] * 32768.0f, -317.0f);
    EXPECT_EQ(kCabinetImpulseResponse[16] * 32768.0f, 32364.0f);
    for (int n = 0; n < kCabinetImpulseResponseLength; ++n) {
        if (n == 16)
            continue;
        ASSERT_LT(std::fabs(kCabinetImpulseResponse[n]), kCabinetImpulseResponse[16]) << n;
    }

    // The last 78 taps are silent, the one before is not: 4,274 taps remain
    // after the convolver trims the end.
    for (int n = 4274; n < kCabinetImpulseResponseLength; ++n)
        ASSERT_EQ(kCabinetImpulseResponse[n], 0.0f) << n;
    EXPECT_GE(std::fabs(kCabinetImpulseResponse[4273]), 1e-6f);
}

TEST(CabinetImpulseResponse, HoldsNinetyNinePercentOfItsEnergyInTheFirst449Taps)
{
    double total = 0.0;
    for (float tap : kCabinetImpulseResponse)
        total += double(tap) * tap;
    double sum = 0.0;
    int taps = 0;
    // Adds tap energies from the start until the running sum reaches 99 % of the total; the comma
    // operator advances taps in the same statement.
    while (sum < 0.99 * total)
        sum += double(kCabinetImpulseResponse[taps]) * kCabinetImpulseResponse[taps], ++taps;
    EXPECT_NEAR(taps, 449, 20);
}

TEST(CabinetImpulseResponse, SoundsLikeACabinetAt44100Hz)
{
    for (double hz = 100.0; hz <= 1000.0; hz *= 1.05) {
        const double dB = gainDbAt(hz);
        EXPECT_GE(dB, 20.0 - 0.5) << hz << " Hz";
        EXPECT_LE(dB, 27.0 + 0.5) << hz << " Hz";
    }
    EXPECT_NEAR(gainDbAt(10000.0), -17.0, 2.0);
    EXPECT_NEAR(gainDbAt(15000.0), -36.0, 3.0);
}
