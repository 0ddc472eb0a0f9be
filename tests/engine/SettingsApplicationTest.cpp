/*
 * Checks how MInstrument turns its settings record into the values the render reads. That covers
 * the balance law behind the pan gains, the decibel-to-gain conversion with its silent floor, the
 * hand-off from applySettings to the render, the pitch-bend target and range, the tempo threshold
 * for the effects, and re-derivation on a sample-rate change. deriveSettings and setSampleRate
 * work at once, while applySettings notifies the delegate and leaves the derived values to the
 * next render.
 */
#include "engine/instrument/MInstrument.h"
#include "engine/dsp/Tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

class SettingsSpy : public TakDelegate {
public:
    // Only settingsApplied is counted; the other callbacks do nothing and loadProgress returns
    // true.
    bool loadProgress(float, const std::string&, const std::string&) override { return true; }
    void activeGroupsChanged() override {}
    void locateMissingSample(const std::string&, char[512]) override {}
    void settingsApplied() override { ++applied; }
    int applied = 0;
};

struct BalanceCase {
    float pan;
    float left;
    float right;
};

} // namespace

TEST(SettingsApplication, BalanceLawGivesTheListedGains)
{
    const BalanceCase cases[] = {
        {0.0f, 1.0f, 1.0f}, {-1.0f, 1.0f, 0.0f}, {0.5f, 0.5f, 1.0f}, {1.0f, 0.0f, 1.0f}, {-0.25f, 1.0f, 0.75f},
        {-3.0f, 1.0f, 2.0f}, // the law's absolute value, as a file value may give
    };
    auto engine = std::make_unique<MInstrument>();
    for (const BalanceCase& c : cases) {
        engine->settings().pan = c.pan;
        engine->deriveSettings();
        EXPECT_FLOAT_EQ(engine->panGainLeft(), c.left) << "pan " << c.pan;
        EXPECT_FLOAT_EQ(engine->panGainRight(), c.right) << "pan " << c.pan;
    }
    engine->settings().pan = std::numeric_limits<float>::quiet_NaN();
    engine->deriveSettings();
    EXPECT_FLOAT_EQ(engine->panGainLeft(), 1.0f);
    EXPECT_FLOAT_EQ(engine->panGainRight(), 2.0f);
}

TEST(SettingsApplication, VolumeGoesThroughTheGainConversionAndVerySoftIsSilence)
{
    auto engine = std::make_unique<MInstrument>();
    const float volumes[] = {0.0f, -6.0f, -60.0f, 6.0f, -130.0f};
    for (float volume : volumes) {
        engine->settings().volume = volume;
        engine->deriveSettings();
        // Only -130 dB is expected as exactly 0. Every other volume, including +6 dB, goes through
        // dbToGain.
        const float expected = volume == -130.0f ? 0.0f : dbToGain(volume);
        EXPECT_EQ(engine->gainTarget(), expected) << volume << " dB";
    }
}

TEST(SettingsApplication, ApplyFromAnotherThreadWaitsForTheRenderToDerive)
{
    auto engine = std::make_unique<MInstrument>();
    SettingsSpy spy;
    engine->setDelegate(&spy);
    engine->settings().volume = -6.0f;
    engine->settings().filterType = 1;
    engine->applySettings();
    EXPECT_EQ(spy.applied, 1);
    // Nothing the render reads has changed yet …
    EXPECT_EQ(engine->gainTarget(), 1.0f);
    // A b0 of 0 shows no filter has been designed yet.
    EXPECT_EQ(engine->filterLeft().b0, 0.0f);
    // … until the render picks the request up at the start of a block, once.
    engine->render(nullptr, 0, 1);
    EXPECT_EQ(engine->gainTarget(), dbToGain(-6.0f));
    EXPECT_NE(engine->filterLeft().b0, 0.0f);
    engine->settings().volume = 0.0f;
    engine->render(nullptr, 0, 1);
    EXPECT_EQ(engine->gainTarget(), dbToGain(-6.0f));
}

TEST(SettingsApplication, PitchBendTargetFollowsTheRange)
{
    auto engine = std::make_unique<MInstrument>();
    // setPitchBend only sets the target; the ratio itself stays 1.0 until renders move it.
    engine->setPitchBend(1.0f);
    EXPECT_EQ(engine->bendRatioTarget(), kPitchRatioTable[2600]);
    EXPECT_EQ(engine->pitchBend(), 1.0f);
    EXPECT_EQ(engine->bendRatio(), 1.0f);
    // After controller 6 with value 12, a full downward bend targets a ratio of exactly 0.5, one
    // octave, so the range follows that controller.
    engine->enqueueMidi(0xB0, 0, 6, 12, 0);
    engine->dispatchMidi(0, true);
    engine->setPitchBend(-1.0f);
    EXPECT_EQ(engine->bendRatioTarget(), 0.5f);
}

TEST(SettingsApplication, TempoChangesReachTheEffectsOnlyBeyondATenthOfABeat)
{
    struct TempoCase {
        float bpm;
        int beatsPerBar;
        float expectedBpm;
        int expectedBeats;
    };
    // A change reaches the effects only when the tempo moves by more than 0.1 BPM or the beats per
    // bar change. 120.05 against the starting 120 stays 120, while 120.2 passes.
    const TempoCase cases[] = {
        {120.05f, 4, 120.0f, 4}, // jitter
        {120.2f, 4, 120.2f, 4},
        {120.2f, 3, 120.2f, 3}, // numerator alone counts
        {std::numeric_limits<float>::quiet_NaN(), 3, 120.2f, 3},
    };
    auto engine = std::make_unique<MInstrument>();
    for (const TempoCase& c : cases) {
        engine->setTempo(c.bpm, c.beatsPerBar);
        EXPECT_FLOAT_EQ(engine->tempo(), c.expectedBpm) << c.bpm;
        EXPECT_FLOAT_EQ(engine->effects().tempo(), c.expectedBpm) << c.bpm;
        EXPECT_EQ(engine->effects().tempoBeatsPerBar(), c.expectedBeats) << c.bpm;
    }
}

TEST(SettingsApplication, SampleRateChangeRederivesLfoAndFilterAtOnce)
{
    auto engine = std::make_unique<MInstrument>();
    engine->settings().filterType = 1;
    engine->settings().filterCutoff = 0.5f;
    engine->deriveSettings();
    const float b0At44k = engine->filterLeft().b0;

    // No render is needed: the LFO increment, the effects rate and both filter sections are
    // recomputed inside this call.
    engine->setSampleRate(96000.0f);

    MLFO reference;
    reference.setSampleRate(96000.0f);
    // 3.0 Hz matches a new engine's LFO rate, so the increments must be equal.
    reference.setFrequency(3.0f);
    EXPECT_EQ(engine->lfo().rateBase, 96000.0f);
    EXPECT_EQ(engine->lfo().increment, reference.increment);
    EXPECT_EQ(engine->effects().sampleRate(), 96000.0);

    MBiquad expected;
    // The cutoff is still 0.5, so 10010 Hz, now designed at 96000 Hz.
    expected.design(0, 10010.0, 96000.0, 1.0, 0.0);
    EXPECT_EQ(engine->filterLeft().b0, expected.b0);
    EXPECT_EQ(engine->filterRight().a1, expected.a1);
    EXPECT_NE(engine->filterLeft().b0, b0At44k);
}
