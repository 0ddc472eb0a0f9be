/*
 * Tests a stereo delay effect through its public setters and frame-by-frame processing. Line
 * lengths come from a time and a sample rate, with out-of-range values clamped or ignored. An
 * impulse run with feedback is compared against reference biquads applied to the expected echoes.
 * Further cases cover zero-length lines, pass-through at mix zero, the reset done by prepare, and
 * wet-filter stability across sample rates.
 */
#include "engine/dsp/MDelayBiquad.h"
#include "engine/effects/MStereoDelay.h"
#include "support/StageSteps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <vector>

namespace {

using kovwin::test::processed;
using kovwin::test::processFrame;

// Left channel output for an impulse at sample 0, dry signal muted.
std::vector<float> leftImpulseResponse(MStereoDelay& delay, int samples)
{
    std::vector<float> out;
    for (int n = 0; n < samples; ++n) {
        // The impulse enters only the left channel at n = 0, and the right input stays zero for
        // every frame.
        float l = n == 0 ? 1.0f : 0.0f, r = 0.0f;
        processFrame(delay, l, r);
        out.push_back(l);
    }
    return out;
}

// Uses an exact comparison with zero. It returns the index of the first sample the delay produced,
// or -1 when all samples are zero or the vector is empty.
int firstNonZero(const std::vector<float>& v)
{
    for (std::size_t i = 0; i < v.size(); ++i)
        if (v[i] != 0.0f)
            return static_cast<int>(i);
    return -1;
}

bool poleRadiusBelowOne(const MDelayBiquad::Coefficients& c)
{
    // z^2 + a1 z + a2 = 0
    const std::complex<double> disc = std::sqrt(std::complex<double>(double(c.a1) * c.a1 - 4.0 * c.a2));
    const std::complex<double> p1 = (-double(c.a1) + disc) / 2.0, p2 = (-double(c.a1) - disc) / 2.0;
    // Strict inequality is required, so a pole lying exactly on the unit circle counts as
    // unstable.
    return std::abs(p1) < 1.0 && std::abs(p2) < 1.0;
}

} // namespace

TEST(StereoDelay, LineLengthFollowsTimeAndRate)
{
    struct Case {
        float seconds;
        float rate;
        int expectedLength;
    };
    // For example, 8 s at 48000 Hz gives 8 × 48000 = 384000 samples. The last two positive rows
    // expect kLineLength instead of the product, and a negative time gives 0 rather than a
    // negative length.
    const Case cases[] = {
        {0.25f, 44100.0f, 11025},
        {0.5f, 48000.0f, 24000},
        {0.0f, 48000.0f, 0},
        {8.0f, 48000.0f, 384000},
        {8.0f, 192000.0f, MStereoDelay::kLineLength},
        {8.0f, 384000.0f, MStereoDelay::kLineLength}, // clamped to the line
        {-1.0f, 48000.0f, 0},
    };
    auto delay = std::make_unique<MStereoDelay>();
    for (const Case& c : cases) {
        delay->setTimeLeft(c.seconds, c.rate);
        delay->setTimeRight(c.seconds, c.rate);
        EXPECT_EQ(delay->lengthLeft(), c.expectedLength) << c.seconds << " s at " << c.rate;
        EXPECT_EQ(delay->lengthRight(), c.expectedLength);
    }
}

TEST(StereoDelay, TimeAboveEightSecondsLeavesTheLineAsItWas)
{
    auto delay = std::make_unique<MStereoDelay>();
    EXPECT_EQ(delay->lengthLeft(), 0) << "a new delay starts at length 0";
    delay->setTimeLeft(1.0f, 48000.0f);
    // Unlike the rate clamp above, a time past eight seconds is ignored entirely, so both the
    // stored time and the length keep their 1 s values.
    delay->setTimeLeft(8.01f, 48000.0f);
    EXPECT_EQ(delay->lengthLeft(), 48000);
    EXPECT_EQ(delay->timeLeft(), 1.0f);
}

TEST(StereoDelay, ImpulseReturnsAfterTheLineLengthAndRepeatsWithFeedback)
{
    auto delay = std::make_unique<MStereoDelay>();
    delay->prepare(MStageSetup{48000.0});
    delay->setMix(1.0f);
    // 100/48000 s at 48000 Hz gives exactly 100 samples.
    delay->setTimeLeft(100.0f / 48000.0f, 48000.0f);
    ASSERT_EQ(delay->lengthLeft(), 100);

    delay->setFeedback(0.5f);
    const std::vector<float> out = leftImpulseResponse(*delay, 400);
    EXPECT_EQ(firstNonZero(out), 100);

    // Repeats halve before the wet filters: the filtered echoes scale alike.
    MDelayBiquad lowPass, highPass;
    lowPass.design(MDelayBiquad::lowPass, 12000.0, 48000.0, 1.0f / std::sqrt(2.0f), 0.0);
    highPass.design(MDelayBiquad::highPass, 150.0, 48000.0, 1.0f / std::sqrt(2.0f), 0.0);
    for (int n = 0; n < 400; ++n) {
        // This is the expected delay-line read: echoes at n = 100, 200 and 300 with gains
        // 0.5^(n/100 - 1), which are 1, 0.5 and 0.25. Here n = 0 gives 0 because the output holds
        // no dry impulse.
        const float read = n > 0 && n % 100 == 0 ? std::pow(0.5f, n / 100 - 1) : 0.0f;
        // The sequence goes through fresh filters, low-pass first and then high-pass. Matching
        // within 1e-6 shows that feedback is taken before the wet filters.
        ASSERT_NEAR(out[n], processed(highPass, processed(lowPass, read)), 1e-6f) << n;
    }
}

TEST(StereoDelay, ZeroLengthDelaysByOneSample)
{
    auto delay = std::make_unique<MStereoDelay>();
    delay->prepare(MStageSetup{48000.0});
    delay->setTimeLeft(0.0f, 48000.0f);
    // Even at length 0 the impulse appears one sample later, so a read never returns the sample
    // just written.
    EXPECT_EQ(firstNonZero(leftImpulseResponse(*delay, 10)), 1);
}

TEST(StereoDelay, SettledMixZeroPassesTheInputUnchanged)
{
    auto delay = std::make_unique<MStereoDelay>();
    delay->prepare(MStageSetup{44100.0});
    delay->setTimeLeft(0.01f, 44100.0f);
    delay->setTimeRight(0.02f, 44100.0f);
    delay->setFeedback(0.7f);
    delay->setMix(0.0f);
    for (int n = 0; n < 2000; ++n) {
        const float l = std::sin(0.1f * n), r = std::cos(0.07f * n);
        float outLeft = l, outRight = r;
        processFrame(*delay, outLeft, outRight);
        // 441 samples is 10 ms at 44.1 kHz. From then on the settled mix must leave both channels
        // bit-exact.
        if (n >= 441) {
            ASSERT_EQ(outLeft, l) << n;
            ASSERT_EQ(outRight, r) << n;
        }
    }
}

TEST(StereoDelay, PrepareSilencesTheLinesAndSettlesTheMix)
{
    auto delay = std::make_unique<MStereoDelay>();
    delay->prepare(MStageSetup{48000.0});
    delay->setTimeLeft(0.001f, 48000.0f);
    delay->setMix(0.3f);
    for (int n = 0; n < 30; ++n) {
        float l = 1.0f, r = 1.0f;
        processFrame(*delay, l, r);
    }
    delay->prepare(MStageSetup{96000.0});
    // The length stays 48 samples (1 ms at 48 kHz) rather than 96 for the new rate.
    EXPECT_EQ(delay->lengthLeft(), 48) << "lengths keep their samples until the next update";
    float l = 0.0f, r = 0.0f;
    processFrame(*delay, l, r);
    // Mix settled at 0.3; the line is silent, only the old filter state rings.
    EXPECT_NEAR(l, 0.3f * delay->highPassFilter(0).lastOutput(), 1e-7f);
}

TEST(StereoDelay, WetLowPassStaysStableAtLowRates)
{
    // 26666 Hz sits just below the threshold named below, and 8000 Hz is far under it.
    for (const double rate : {8000.0, 22050.0, 24000.0, 26666.0, 44100.0, 48000.0, 192000.0}) {
        auto delay = std::make_unique<MStereoDelay>();
        delay->prepare(MStageSetup{rate});
        for (int channel = 0; channel < 2; ++channel) {
            EXPECT_TRUE(poleRadiusBelowOne(delay->lowPassFilter(channel).coefficients())) << rate;
            EXPECT_TRUE(poleRadiusBelowOne(delay->highPassFilter(channel).coefficients())) << rate;
        }
        // Above 26,667 Hz the low-pass sits at 12 kHz as before.
        if (rate > 26700.0) {
            MDelayBiquad reference;
            reference.design(MDelayBiquad::lowPass, 12000.0, rate, 1.0f / std::sqrt(2.0f), 0.0);
            // b0 is compared exactly, so above the threshold the delay must design the same 12 kHz
            // low-pass with Q = 1/sqrt(2) as the reference.
            EXPECT_EQ(delay->lowPassFilter(0).coefficients().b0, reference.coefficients().b0) << rate;
        }
        delay->setTimeLeft(0.0f, static_cast<float>(rate));
        delay->setFeedback(0.0f);
        float peak = 0.0f;
        for (int n = 0; n < 20000; ++n) {
            // An alternating ±1 input at Nyquist with no feedback. Keeping the peak below 4 bounds
            // the wet response over 20000 samples.
            float l = n % 2 == 0 ? 1.0f : -1.0f, r = 0.0f;
            processFrame(*delay, l, r);
            peak = std::max(peak, std::fabs(l));
        }
        EXPECT_LT(peak, 4.0f) << rate;
    }
}
