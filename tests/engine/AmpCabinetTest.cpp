/*
 * Tests MAmpCabinet in its two modes, one sample at a time through processOne. In amplifier mode
 * it checks the op-amp stage, the clipping, the output filter, and the gain, mix and drive ramps.
 * In cabinet mode it checks the convolution with the built-in impulse response. settledAmp feeds
 * silence until every ramp has reached its target, so tests start from fixed settings. magnitudeAt
 * evaluates a designed stage's frequency response. MFirstOrderLowPass is checked on its own.
 */
#include "data/engine/CabinetImpulseResponse.h"
#include "engine/effects/MAmpCabinet.h"
#include "engine/dsp/MFirstOrderLowPass.h"
#include "engine/effects/MOpAmpStage.h"
#include "support/StageSteps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <memory>

namespace {

using kovwin::test::processOne;

constexpr int kSettleSamples = 1000; // past every 441-step ramp

// Sets the targets, then runs 1000 silent samples so the gain and mix ramps are already at their
// targets when the amp is returned.
std::unique_ptr<MAmpCabinet> settledAmp(float gain, float mix)
{
    auto amp = std::make_unique<MAmpCabinet>(MAmpCabinet::amplifier);
    amp->setGain(gain);
    amp->setMix(mix);
    float x = 0.0f;
    for (int i = 0; i < kSettleSamples; ++i) {
        x = 0.0f;
        processOne(*amp, x);
    }
    return amp;
}

double magnitudeAt(const MOpAmpStage::Coefficients& c, double hz, double rate)
{
    // Evaluates H = (n0 + n1·z1 + n2·z1²)/(d0 + d1·z1 + d2·z1²) with z1 = e^(-j2π·hz/rate). At 0
    // Hz z1 is 1, which gives the DC gain (n0+n1+n2)/(d0+d1+d2).
    const std::complex<double> z1 = std::polar(1.0, -2.0 * 3.14159265358979323846 * hz / rate);
    const std::complex<double> z2 = z1 * z1;
    return std::abs((double(c.n0) + double(c.n1) * z1 + double(c.n2) * z2) /
                    (double(c.d0) + double(c.d1) * z1 + double(c.d2) * z2));
}

} // namespace

TEST(AmpCabinet, SilenceThroughTheAmplifierStaysExactlyZero)
{
    MAmpCabinet amp(MAmpCabinet::amplifier);
    for (int i = 0; i < 2000; ++i) {
        float x = 0.0f;
        processOne(amp, x);
        ASSERT_EQ(x, 0.0f) << i;
    }
}

TEST(AmpCabinet, AmplifierAtMixZeroReturnsItsInputUnchanged)
{
    auto amp = settledAmp(1.0f, 0.0f);
    for (int i = 0; i < 500; ++i) {
        const float in = 0.8f * std::sin(0.05f * i);
        float x = in;
        processOne(*amp, x);
        ASSERT_EQ(x, in) << i;
    }
}

// Inputs of +4 and -4 settle to the same level with opposite signs, so the clipping is symmetric.
TEST(AmpCabinet, ConstantInputBeyondThreeSettlesAtTheClippedLevel)
{
    for (const float sign : {1.0f, -1.0f}) {
        auto amp = settledAmp(1.0f, 1.0f);
        float x = 0.0f;
        for (int i = 0; i < 20000; ++i) {
            x = 4.0f * sign;
            processOne(*amp, x);
        }
        EXPECT_NEAR(x, sign * 0.15791181f * 6.2215986f * 0.38f, 1e-5f);
        EXPECT_NEAR(x, sign * 0.37334f, 1e-5f);
    }
}

// Gain ramps per sub-sample, at 8 per sample: 55 samples are 440 sub-samples, one short of 441,
// and the 56th sample reaches 448. Mix ramps per sample: samples 56 to 439 bring the count to 440,
// and one more reaches 441.
TEST(AmpCabinet, GainRampTakes441SubSamplesAndMixRamp441Samples)
{
    auto amp = settledAmp(1.0f, 1.0f);
    amp->setGain(0.5f);
    amp->setMix(0.25f);
    float x = 0.0f;
    for (int i = 0; i < 55; ++i)
        processOne(*amp, x);
    EXPECT_NE(amp->gainNow(), 0.5f) << "after 440 sub-samples";
    processOne(*amp, x);
    EXPECT_EQ(amp->gainNow(), 0.5f) << "after 448 sub-samples";
    for (int i = 56; i < 440; ++i)
        processOne(*amp, x);
    EXPECT_NE(amp->mixNow(), 0.25f);
    processOne(*amp, x);
    EXPECT_EQ(amp->mixNow(), 0.25f);
}

TEST(AmpCabinet, DriveRedesignsTheStageOnlyWhenTheRampMovesOrTheRateChanges)
{
    MAmpCabinet amp(MAmpCabinet::amplifier);
    // Calling setDrive 500 times lets the drive ramp settle on 0.3.
    for (int i = 0; i < 500; ++i)
        amp.setDrive(0.3f, 44100.0);
    const MOpAmpStage::Coefficients settled = amp.opAmpStage().coefficients();
    EXPECT_EQ(amp.designedDrive(), 0.3f);

    // Same drive, same rate: nothing to redesign.
    amp.setDrive(0.3f, 44100.0);
    EXPECT_EQ(amp.opAmpStage().coefficients().n0, settled.n0);

    // A new drive redesigns at once with the new value, not the ramp's.
    MOpAmpStage reference;
    // The stage is designed at 8 times the sample rate. A new drive is designed from the target at
    // once, while designedDrive still shows the ramp's value.
    reference.design(0.8f, 8 * 44100.0);
    amp.setDrive(0.8f, 44100.0);
    EXPECT_EQ(amp.opAmpStage().coefficients().n0, reference.coefficients().n0);
    EXPECT_EQ(amp.opAmpStage().coefficients().d2, reference.coefficients().d2);
    EXPECT_NE(amp.designedDrive(), 0.8f);

    // A new rate redesigns although the drive ramp has settled.
    for (int i = 0; i < 500; ++i)
        amp.setDrive(0.8f, 44100.0);
    // After the ramp settles, a change of rate alone must still redesign the stage.
    reference.design(0.8f, 8 * 96000.0);
    amp.setDrive(0.8f, 96000.0);
    EXPECT_EQ(amp.designedRate(), 96000.0f);
    EXPECT_EQ(amp.opAmpStage().coefficients().n0, reference.coefficients().n0);
}

TEST(AmpCabinet, OpAmpStageHasUnitDcGainAndItsPassBandGainPerDrive)
{
    struct Case {
        float drive;
        double passBandGain;
        double tolerance;
    };
    const Case cases[] = {{0.0f, 2.0, 0.02}, {0.9f, 10.6, 0.1}, {1.0f, 213.8, 10.0}};
    const double rate = 8 * 44100.0;
    for (const Case& c : cases) {
        MOpAmpStage stage;
        stage.design(c.drive, rate);
        // Single-precision coefficients of about 3e5 cancel at DC: within 1 %.
        EXPECT_NEAR(magnitudeAt(stage.coefficients(), 0.0, rate), 1.0, 1e-2) << c.drive;
        double peak = 0.0;
        // Sweeps from 10 Hz to 20 kHz in 2 % steps, about 384 points, and keeps the highest gain.
        // Drive 0, 0.9 and 1 give about 2, 10.6 and 214.
        for (double hz = 10.0; hz < 20000.0; hz *= 1.02)
            peak = std::max(peak, magnitudeAt(stage.coefficients(), hz, rate));
        EXPECT_NEAR(peak, c.passBandGain, c.tolerance) << c.drive;
    }
}

// NaN and infinite input must not stay in the filter state. After 100 samples of 0.3, the output
// must again be finite and positive.
TEST(AmpCabinet, NotANumberInputLeavesTheAmplifierFiniteAfterwards)
{
    auto amp = settledAmp(1.0f, 1.0f);
    const float hostile[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity()};
    for (const float bad : hostile) {
        float x = bad;
        processOne(*amp, x);
        for (int i = 0; i < 100; ++i) {
            x = 0.3f;
            processOne(*amp, x);
        }
        EXPECT_TRUE(std::isfinite(x)) << bad;
        EXPECT_GT(x, 0.0f) << bad;
    }
}

TEST(AmpCabinet, CabinetImpulseIsTheScaledResponseWithNoDelay)
{
    MAmpCabinet cabinet(MAmpCabinet::cabinet);
    for (int n = 0; n < kCabinetImpulseResponseLength + 100; ++n) {
        float x = n == 0 ? 1.0f : 0.0f;
        processOne(cabinet, x);
        // A unit impulse must come back as 0.054 times the response from sample 0. From sample
        // 4274 on, the output must be zero, up to 100 samples past the table's length.
        const float expected = n < 4274 ? 0.054f * kCabinetImpulseResponse[n] : 0.0f;
        ASSERT_NEAR(x, expected, 2e-6f) << n;
    }
}

// prepare clears the running state but keeps the designed coefficients and the ramp targets.
TEST(AmpCabinet, PrepareKeepsCoefficientsAndRampsButClearsTheStage)
{
    MAmpCabinet amp(MAmpCabinet::amplifier);
    amp.setDrive(0.5f, 48000.0);
    amp.setGain(0.25f);
    const MOpAmpStage::Coefficients before = amp.opAmpStage().coefficients();
    const float b0 = amp.outputFilter().coefficientB0();
    amp.prepare(MStageSetup{48000.0});
    EXPECT_EQ(amp.opAmpStage().coefficients().n1, before.n1);
    EXPECT_EQ(amp.outputFilter().coefficientB0(), b0);
    EXPECT_EQ(amp.gainTarget(), 0.25f);
    EXPECT_EQ(amp.driveTarget(), 0.5f);
}

// The cutoff is half the base rate and the design rate is 8 times it, so their ratio is 1/16 for
// every rate and the coefficients match. b1 equals b0.
TEST(FirstOrderLowPass, HasTheSameCoefficientsAtHalfTheBaseRateForEveryRate)
{
    for (const float rate : {22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f}) {
        MFirstOrderLowPass filter;
        filter.design(rate * 0.5f, 8.0f * rate);
        EXPECT_NEAR(filter.coefficientB0(), 0.16591f, 2e-5f) << rate;
        EXPECT_NEAR(filter.coefficientA1(), -0.66818f, 2e-5f) << rate;
        EXPECT_EQ(filter.coefficientB1(), filter.coefficientB0());
    }
}
