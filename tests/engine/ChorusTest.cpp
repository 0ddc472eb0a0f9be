/*
 * Tests the stereo chorus and the two blocks it is built from, the sine oscillator and the
 * fractional delay line. Each chorus test drives frames through processFrame and then reads
 * internal state back through accessors such as the delay lengths, oscillators and lines, usually
 * after settle has let the parameter ramps finish. The oscillator and delay line are also driven
 * with non-finite and extreme inputs.
 */
#include "engine/effects/MChorus.h"
#include "engine/dsp/MDelayLine.h"
#include "engine/dsp/MSineOscillator.h"
#include "support/StageSteps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using kovwin::test::processFrame;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Runs the chorus until every ramp has settled, on silence.
void settle(MChorus& chorus)
{
    // 500 silent frames are taken as long enough for every ramp to reach its target.
    for (int i = 0; i < 500; ++i) {
        float l = 0.0f, r = 0.0f;
        processFrame(chorus, l, r);
    }
}

// Samples between the first two upward zero crossings of a sweep.
int sweepPeriod(MChorus& chorus, int channel, int limit)
{
    std::vector<int> crossings;
    float previous = 0.0f;
    for (int n = 0; n < limit && crossings.size() < 2; ++n) {
        float l = 0.0f, r = 0.0f;
        processFrame(chorus, l, r);
        // The test takes each channel's centre delay plus 101 as the level the sweep crosses; two
        // upward crossings bound one period.
        const float centre = channel == 0 ? 100.002f + 101.0f : 110.0015f + 101.0f;
        const float now = (channel == 0 ? chorus.delayLeftSamples() : chorus.delayRightSamples()) - centre;
        if (n > 0 && previous < 0.0f && now >= 0.0f)
            crossings.push_back(n);
        previous = now;
    }
    // -1 means fewer than two crossings within limit frames, as when the rate is zero.
    return crossings.size() == 2 ? crossings[1] - crossings[0] : -1;
}

} // namespace

TEST(Chorus, DepthZeroHoldsBothDelaysAtTheirCentres)
{
    MChorus chorus;
    chorus.setDepth(0.0f);
    settle(chorus);
    for (int i = 0; i < 1000; ++i) {
        float l = 0.0f, r = 0.0f;
        processFrame(chorus, l, r);
        // Exact float comparison, so any movement of either delay during the 1000 frames fails.
        ASSERT_EQ(chorus.delayLeftSamples(), 100.002f);
        ASSERT_EQ(chorus.delayRightSamples(), 110.0015f);
    }
}

TEST(Chorus, SettledMixZeroPassesTheInputAndMixOneOnlyTheDelayedSignal)
{
    MChorus chorus;
    chorus.setMix(0.0f);
    settle(chorus);
    for (int n = 0; n < 1000; ++n) {
        const float inL = std::sin(0.1f * n), inR = std::cos(0.03f * n);
        float l = inL, r = inR;
        processFrame(chorus, l, r);
        ASSERT_EQ(l, inL);
        ASSERT_EQ(r, inR);
    }
    MChorus wet;
    wet.setMix(1.0f);
    settle(wet);
    for (int n = 0; n < 50; ++n) {
        float l = 1.0f, r = 1.0f;
        processFrame(wet, l, r);
        ASSERT_EQ(l, 0.0f) << "the lines were silent for the last 100 samples";
    }
}

TEST(Chorus, ImpulseAtDepthZeroArrivesAfterOneHundredSamplesAndCrossesOver)
{
    MChorus chorus;
    chorus.setDepth(0.0f);
    chorus.setMix(1.0f);
    settle(chorus);
    std::vector<float> left;
    for (int n = 0; n < 120; ++n) {
        float l = n == 0 ? 1.0f : 0.0f, r = 0.0f;
        processFrame(chorus, l, r);
        left.push_back(l);
    }
    // The delay is 100.002 samples: 0.998 of the impulse at 100, 0.002 at 101.
    EXPECT_NEAR(left[100], 0.998f, 1e-4f);
    EXPECT_NEAR(left[101], 0.002f, 1e-4f);
    for (int n = 0; n < 100; ++n)
        ASSERT_EQ(left[n], 0.0f) << n;
    // The right line received 0.45 x hL when hL was read.
    const MDelayLine& rightLine = chorus.line(1);
    // read(20.0f) returns the sample written 20 frames earlier, at frame 100 when the left output
    // was produced; it must hold 0.45 times that output, so the left output feeds the right line.
    EXPECT_NEAR(rightLine.read(20.0f), 0.45f * left[100], 1e-6f);
}

TEST(Chorus, RateSetsBothSweepsAndZeroStopsThem)
{
    MChorus chorus;
    chorus.prepare(MStageSetup{48000.0f});
    chorus.setRate(0.5f);
    EXPECT_EQ(chorus.oscillator(0).frequency(), 0.5f);
    EXPECT_EQ(chorus.oscillator(1).frequency(), 0.6f);

    chorus.setDepth(1.0f);
    settle(chorus);
    // Single-precision phase steps: within 1 % of 96,000 and 80,000 samples.
    EXPECT_NEAR(sweepPeriod(chorus, 0, 300000), 96000, 960);
    EXPECT_NEAR(sweepPeriod(chorus, 1, 300000), 80000, 800);

    chorus.setRate(0.0f);
    // The phase is captured right after setRate(0) and must not move over the next 500 frames.
    const float phaseLeft = chorus.oscillator(0).phaseRadians();
    settle(chorus);
    EXPECT_EQ(chorus.oscillator(0).phaseRadians(), phaseLeft);
}

TEST(Chorus, PrepareEmptiesTheLinesAndResetsTheSweepRates)
{
    MChorus chorus;
    chorus.setRate(0.3f);
    float l = 1.0f, r = 1.0f;
    processFrame(chorus, l, r);
    chorus.prepare(MStageSetup{48000.0f});
    for (int channel = 0; channel < 2; ++channel) {
        // At 48 kHz each line is 4800 samples long, and every position reads 0 even though a frame
        // of 1.0 was written before prepare.
        EXPECT_EQ(chorus.line(channel).length(), 4800);
        for (float d = 0.0f; d < 4800.0f; d += 1.0f)
            ASSERT_EQ(chorus.line(channel).read(d), 0.0f);
        EXPECT_EQ(chorus.oscillator(channel).sampleRate(), 48000.0f);
    }
    // prepare puts the rates back to 0.7 and 0.9 Hz, dropping the 0.3 set earlier.
    EXPECT_EQ(chorus.oscillator(0).frequency(), 0.7f);
    EXPECT_EQ(chorus.oscillator(1).frequency(), 0.9f);
}

TEST(Chorus, AbsurdRatesStillGiveALineAndFiniteOutput)
{
    // Zero, negative, non-finite and huge sample rates must still yield a line of 1 to
    // kMaxLineLength samples and finite output.
    for (const float rate : {0.0f, 1.0f, 5.0f, -44100.0f, kNaN, kInf, 1e12f}) {
        MChorus chorus;
        chorus.prepare(MStageSetup{rate});
        EXPECT_GE(chorus.line(0).length(), 1) << rate;
        EXPECT_LE(chorus.line(0).length(), MChorus::kMaxLineLength) << rate;
        for (int n = 0; n < 100; ++n) {
            float l = 0.5f, r = -0.5f;
            processFrame(chorus, l, r);
            ASSERT_TRUE(std::isfinite(l) && std::isfinite(r)) << rate;
        }
    }
}

TEST(SineOscillator, WrapEndsForAnyIncrement)
{
    for (const float hz : {0.7f, 1e6f, 1e30f, kInf, -kInf, kNaN}) {
        MSineOscillator oscillator(hz, 48000.0);
        float values[10];
        oscillator.process({values, 10});
        const float phase = oscillator.phaseRadians();
        // Whatever the step, even infinite or NaN, the phase after ten samples lies in [0, 2π);
        // 6.2831855f is 2π as a float.
        EXPECT_TRUE(phase >= 0.0f && phase < 6.2831855f) << hz;
    }
    MSineOscillator stalled(1.0f, 0.0); // a rate of 0 gives an infinite step
    float values[10];
    stalled.process({values, 10});
    for (const float v : values)
        EXPECT_TRUE(std::isfinite(v));
}

TEST(DelayLine, ReadsInterpolateAndWrapForAnyDelay)
{
    // Prepared at rate 4, the line holds the four values written below, so each expected value in
    // the table can be read off that data.
    MDelayLine line(1.0, 4);
    line.prepare(MStageSetup{4.0});
    for (const float v : {1.0f, 2.0f, 3.0f, 4.0f})
        line.write(v); // data 1 2 3 4, write position back at 0
    struct Case {
        float delay;
        float expected;
    };
    const Case cases[] = {
        {1.0f, 4.0f},                         // the previous write
        {4.0f, 1.0f},                         // a whole line back
        {1.5f, 3.5f},                         // halfway between data[2] and data[3]
        {0.5f, 2.5f},                         // just below the length: towards data[0]
        {1.0f + 1e-8f, 4.0f},                 // fraction below 2^-23: no interpolation
        {-3.0f, 4.0f},                        // ahead of the write position wraps
        {4e9f, 1.0f},                         // huge: a remainder, not a loop
        {kInf, 1.0f}, {kNaN, 1.0f},           // not finite: position 0
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(line.read(c.delay), c.expected) << c.delay;

    MDelayLine empty(1.0, 4); // never prepared
    // An unprepared line reads 0 and must accept a write without failing.
    EXPECT_EQ(empty.read(3.0f), 0.0f);
    empty.write(1.0f); // nothing to write into; must not divide by zero
}
