/*
 * Checks the pitch and gain lookup tables that buildLookupTables fills once for the suite, and the
 * functions that read them. The pitch table has 100 entries per semitone, with entry 2400 at a
 * ratio of 1, so it spans two octaves either way. The gain table has 100 entries per dB, with
 * entry 6000 at 0 dB and entry 0 at -60 dB. The tests check that semitonesToRatio and dbToGain
 * read the tables inside those spans and use std::pow outside them, and they also cover the
 * velocity curves and each type of interpolate4.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/dsp/Tables.h"

namespace {

class Tables : public ::testing::Test {
protected:
    // SetUpTestSuite runs once before the suite's first test, so every test reads filled tables.
    static void SetUpTestSuite() { buildLookupTables(); }
};

} // namespace

TEST_F(Tables, ExactEntriesOfThePitchAndGainTables)
{
    EXPECT_EQ(kPitchRatioTable[2400], 1.0f);
    EXPECT_EQ(kPitchRatioTable[3600], 2.0f);
    EXPECT_EQ(kPitchRatioTable[4800], 4.0f);
    EXPECT_EQ(kPitchRatioTable[1200], 0.5f);
    EXPECT_EQ(kPitchRatioTable[0], 0.25f);
    EXPECT_EQ(kGainTable[6000], 1.0f);
    EXPECT_EQ(kGainTable[0], 0.001f);
    EXPECT_NEAR(kGainTable[5400], 0.50119f, 1e-5f);
}

// A strict rise means no two neighbouring entries are equal, so each step of a hundredth gives a
// distinct value.
TEST_F(Tables, TablesRiseStrictlyEntryByEntry)
{
    for (int k = 1; k < kPitchRatioTableSize; ++k)
        ASSERT_LT(kPitchRatioTable[k - 1], kPitchRatioTable[k]) << k;
    for (int k = 1; k < kGainTableSize; ++k)
        ASSERT_LT(kGainTable[k - 1], kGainTable[k]) << k;
}

// Inside the span the index is 2400 plus the semitones times 100, truncated toward zero. For
// example, 1.239 gives 123.9, which truncates to 123 and reads entry 2523, and -0.5 reads entry
// 2350. Past ±24, as with 24.001, the exact power is used instead.
TEST_F(Tables, SemitonesToRatioUsesTheTableInsideTwoOctavesAndPowerOutside)
{
    struct Case {
        float semitones;
        float expected;
    };
    const Case cases[] = {
        {0.0f, 1.0f},
        {12.0f, 2.0f},
        {-12.0f, 0.5f},
        {24.0f, 4.0f},
        {-24.0f, 0.25f},
        {0.009f, 1.0f},   // truncates toward zero
        {-0.009f, 1.0f},
        {1.239f, kPitchRatioTable[2523]},
        {-0.5f, kPitchRatioTable[2350]},
        {24.001f, std::pow(2.0f, 24.001f / 12.0f)},
        {-30.0f, std::pow(2.0f, -30.0f / 12.0f)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(semitonesToRatio(c.semitones), c.expected) << c.semitones;
    // NaN comes back as NaN and infinity as infinity, so neither one is used as a table index.
    EXPECT_TRUE(std::isnan(semitonesToRatio(NAN)));
    EXPECT_EQ(semitonesToRatio(INFINITY), INFINITY);
}

// The dB index is 6000 plus the dB times 100, truncated toward zero. So -6 reads entry 5400, and
// -0.004 gives -0.4, which truncates to 0 and reads entry 6000, a gain of exactly 1.
TEST_F(Tables, DbToGainUsesTheTableFromMinusSixtyToZeroAndPowerOutside)
{
    struct Case {
        float dB;
        float expected;
    };
    const Case cases[] = {
        {0.0f, 1.0f},
        {-60.0f, 0.001f},
        {-0.004f, 1.0f},
        {-6.0f, kGainTable[5400]},
        {1.0f, std::pow(10.0f, 1.0f / 20.0f)},
        {-61.0f, std::pow(10.0f, -61.0f / 20.0f)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dbToGain(c.dB), c.expected) << c.dB;
    EXPECT_NEAR(dbToGain(1.0f), 1.12202f, 1e-5f);
    EXPECT_TRUE(std::isnan(dbToGain(NAN)));
    EXPECT_EQ(dbToGain(-INFINITY), 0.0f);
}

// Curve numbers outside 0 to 2, such as 5, -1 and 3, give the same value as curve 1. Curve 0 still
// gives 0.01 at velocity 0, whereas curves 1 and 2 give 0.
TEST_F(Tables, VelocityCurveValuesAtTheEndsAndForUnknownCurves)
{
    struct Case {
        int curve;
        int velocity;
        float expected;
    };
    const Case cases[] = {
        {1, 127, 1.0f}, {0, 127, 1.0f}, {2, 127, 1.0f},
        {0, 0, 0.01f}, {1, 0, 0.0f}, {2, 0, 0.0f},
        {5, 64, velocityCurveValue(1, 64)},
        {-1, 100, velocityCurveValue(1, 100)},
        {3, 30, velocityCurveValue(1, 30)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(velocityCurveValue(c.curve, c.velocity), c.expected) << c.curve << " " << c.velocity;
}

// Velocities above 127, however large, read entry 127, and a negative velocity reads entry 0.
TEST_F(Tables, VelocitiesOutsideTheCurveReadItsNearestEnd)
{
    for (int curve : {0, 1, 2}) {
        EXPECT_EQ(velocityCurveValue(curve, 128), 1.0f);
        EXPECT_EQ(velocityCurveValue(curve, 255), 1.0f);
        EXPECT_EQ(velocityCurveValue(curve, 1 << 30), 1.0f);
        EXPECT_EQ(velocityCurveValue(curve, -1), velocityCurveValue(curve, 0));
    }
}

TEST_F(Tables, SlowCurveIsAQuarterCircle)
{
    const float* slow = kVelocityCurves[1];
    EXPECT_EQ(slow[0], 0.0f);
    for (int v = 1; v < 128; ++v) {
        // Entry v sits at x = (v + 1) / 128. For v = 63, x is 0.5 and 1 - sqrt(0.75) is 0.13397,
        // which the check below confirms.
        const double x = (v + 1) / 128.0;
        EXPECT_NEAR(slow[v], 1.0 - std::sqrt(1.0 - x * x), 1e-6) << v;
    }
    EXPECT_NEAR(slow[1], 0.00012207f, 1e-8f);
    EXPECT_NEAR(slow[63], 0.13397f, 1e-5f);
    EXPECT_NEAR(slow[100], 0.38569f, 1e-5f);
    EXPECT_NEAR(slow[126], 0.87524f, 1e-5f);
}

TEST_F(Tables, LinearCurveIsVelocityOver127ToSixDigits)
{
    for (int v = 0; v < 128; ++v)
        EXPECT_NEAR(kVelocityCurves[2][v], v / 127.0, 6e-7) << v;
}

// Every entry is a whole number of three-hundredths and never falls from one entry to the next.
// Some neighbours are equal, such as entries 109 and 110, 119 and 120, and 125 and 126.
TEST_F(Tables, FastCurveClimbsInThreeHundredthsThroughItsTellingEntries)
{
    const float* fast = kVelocityCurves[0];
    const int telling[][2] = {
        {0, 3}, {1, 7}, {2, 14}, {3, 20}, {7, 45}, {15, 86}, {31, 148}, {47, 192}, {63, 224},
        {79, 250}, {95, 270}, {111, 286}, {119, 294}, {120, 294}, {125, 299}, {126, 299}, {127, 300},
    };
    for (const auto& entry : telling)
        EXPECT_EQ(fast[entry[0]], entry[1] / 300.0f) << entry[0];
    for (int v = 0; v < 128; ++v) {
        const float steps = fast[v] * 300.0f;
        EXPECT_NEAR(steps, std::round(steps), 1e-3) << v;
        if (v > 0) {
            EXPECT_GE(fast[v], fast[v - 1]) << v;
        }
    }
    EXPECT_EQ(fast[109], fast[110]);
}

TEST_F(Tables, Interpolate4ByType)
{
    struct Case {
        int type;
        float t, xm1, x0, x1, x2;
        float expected;
    };
    // Types 0 and 1 return x0 at t = 0. Type 0 gives 1 at t = 0.25 between 0 and 4, as a straight
    // line does. Types outside 0 to 2 return 0.
    const Case cases[] = {
        {0, 0.0f, 9.0f, 0.25f, 7.0f, -3.0f, 0.25f},
        {1, 0.0f, 9.0f, 0.25f, 7.0f, -3.0f, 0.25f},
        {0, 0.5f, 0.0f, 1.0f, 2.0f, 3.0f, 1.5f},
        {1, 0.5f, 0.0f, 1.0f, 2.0f, 3.0f, 1.5f},
        {0, 0.25f, 0.0f, 0.0f, 4.0f, 0.0f, 1.0f},
        {3, 0.5f, 1.0f, 2.0f, 3.0f, 4.0f, 0.0f},
        {-1, 0.5f, 1.0f, 2.0f, 3.0f, 4.0f, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(interpolate4(c.t, c.xm1, c.x0, c.x1, c.x2, c.type), c.expected) << "type " << c.type;
}

TEST_F(Tables, InterpolationFollowsAConstantAndALineClosely)
{
    // The optimal polynomial trades exactness on straight lines for a flat
    // response below a quarter of the rate; it stays within a few thousandths.
    for (float t : {0.0f, 0.3f, 0.7f, 0.99f}) {
        EXPECT_NEAR(interpolate4(t, 0.5f, 0.5f, 0.5f, 0.5f, 2), 0.5f, 1e-4f);
        // Type 2 only has to stay within 5e-3 of a straight line, while type 1 must stay within
        // 1e-6.
        EXPECT_NEAR(interpolate4(t, -1.0f, 0.0f, 1.0f, 2.0f, 2), t, 5e-3f);
        EXPECT_NEAR(interpolate4(t, -1.0f, 0.0f, 1.0f, 2.0f, 1), t, 1e-6f);
        EXPECT_NEAR(interpolate4(t, 0.0f, 1.0f, 2.0f, 3.0f, 2), 1.0f + t, 5e-3f);
    }
}
