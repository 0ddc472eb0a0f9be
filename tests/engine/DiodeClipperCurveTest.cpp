#include "data/engine/DiodeClipperCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

TEST(DiodeClipperCurve, HitsItsAnchorValues)
{
    struct Anchor {
        int index;
        float value;
    };
    const Anchor anchors[] = {
        {0, -0.16073039f}, {500, -0.15791181f}, {5000, 0.0f}, {9500, 0.15791181f}, {10000, 0.16073039f},
    };
    for (const Anchor& a : anchors)
        EXPECT_NEAR(kDiodeClipperCurve[a.index], a.value, 2e-8f) << "entry " << a.index;
    EXPECT_EQ(kDiodeClipperCurve[kDiodeClipperCurveCentre], 0.0f);
}

TEST(DiodeClipperCurve, IsOddAndStrictlyIncreasing)
{
    for (int i = 0; i < kDiodeClipperCurveSize; ++i)
        ASSERT_EQ(kDiodeClipperCurve[i], -kDiodeClipperCurve[kDiodeClipperCurveSize - 1 - i]) << i;
    for (int i = 1; i < kDiodeClipperCurveSize; ++i)
        ASSERT_GT(kDiodeClipperCurve[i], kDiodeClipperCurve[i - 1]) << i;
}

TEST(DiodeClipperCurve, SolvesTheDiodeEquationWithTheSmallSignalSlopeAtZero)
{
    for (int i = 0; i < kDiodeClipperCurveSize; i += 37) {
        const double y = kDiodeClipperCurve[i];
        const double x = -5.0 + 0.001 * i;
        EXPECT_NEAR(y + 0.02 * std::sinh(y / 0.026), x, 1e-4) << i;
    }
    const double slope = (kDiodeClipperCurve[5001] - kDiodeClipperCurve[4999]) / 0.002;
    EXPECT_NEAR(slope, 1.0 / (1.0 + 0.02 / 0.026), 1e-4);
}

// The curve is built from warm starts and the mirrored half; every entry must
// be what a solve from zero gives, to the last bit.
TEST(DiodeClipperCurve, EveryEntryIsTheSolveFromZero)
{
    for (int i = 0; i < kDiodeClipperCurveSize; ++i) {
        const float fromZero = static_cast<float>(solveDiodeEquation(diodeClipperCurveInput(i), 0.0));
        // Bits, not values: the zero at the centre must keep its sign too.
        std::uint32_t built = 0, expected = 0;
        std::memcpy(&built, &kDiodeClipperCurve[i], sizeof built);
        std::memcpy(&expected, &fromZero, sizeof expected);
        ASSERT_EQ(built, expected) << i;
    }
}
