/*
 * Tests MVoice playback against zones built from small generated WAV files: velocity gain, pitch
 * increment, glide and legato, release and voice stealing, loop wrapping, LFO pitch,
 * interpolation, broken tuning values and the absence of heap allocation while rendering. The
 * fixture creates each zone through constantZone, and tests change instrument settings, sample
 * rate, last note or modulation before calling startNote. Each check then drives renderSample one
 * sample at a time and reads the voice's level, increment, glide ratio or position.
 */
#include "SampleZoneFixture.h"

#include "engine/voice/MVoice.h"
#include "engine/dsp/Tables.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Highest MIDI velocity, used wherever a test wants no velocity attenuation.
constexpr std::uint8_t kVelocityMax = 127;

class VoiceTest : public ::testing::Test, public SampleZoneFixture {
protected:
    // A mono sample of constant value 0.5 with the given settings, fitted.
    std::unique_ptr<MZone> constantZone(std::int64_t frames, const std::function<void(MZoneSettings&)>& edit = {})
    {
        // Every frame holds 16384, which reads back as 16384 / 32768 = 0.5, so the expected output
        // is easy to derive from the gains.
        kovwin::test::WavContent wav;
        wav.samples.assign(static_cast<std::size_t>(frames), 16384);
        // The zone is built on the fixture instrument's zone context, so instrument settings
        // changed before startNote apply to it.
        auto zone = std::make_unique<MZone>(instrument.zoneContext(), writeWav(wav), nullptr, 0);
        zone->settings.rootKey = 60;
        // The edit runs before fitToSample and updateCoefficients, so those two calls see the
        // edited settings.
        if (edit)
            edit(zone->settings);
        zone->fitToSample();
        zone->updateCoefficients();
        return zone;
    }

    // Renders until the voice ends or `limit` samples have passed; returns the count.
    static int renderUntilIdle(MVoice& voice, int limit)
    {
        float left = 0.0f;
        float right = 0.0f;
        int count = 0;
        // renderSample returning false means the voice ended on that call, so that sample is not
        // counted; a voice that ends on its first call gives 0.
        while (count < limit && voice.renderSample(left, right))
            ++count;
        return count;
    }
};

} // namespace

TEST_F(VoiceTest, VelocityGainFollowsCurveFloorAndCeilingAndTheGainsStartAtTheirTargets)
{
    struct Case {
        const char* name;
        std::int32_t curve;
        std::uint8_t velocity;
        std::int32_t floorDb, ceilingDb;
        bool ignoreVelocity;
        float pan;
        float gain;
    };
    // The ceiling case expects 10^(10/20) = 3.1622777: a -10 dB ceiling shifts full velocity 10 dB
    // above unity. The last case uses a low velocity and an off-centre pan to show that neither
    // the curve nor the floor applies when ignoreVelocity is set.
    const Case cases[] = {
        {"full velocity on the fast curve is 0 dB", 0, 127, -48, 0, false, 0.0f, 1.0f},
        {"velocity 0 on the linear curve is the floor", 2, 0, -48, 0, false, 0.0f, dbToGain(-48.0f)},
        {"a ceiling of -10 dB widens the range to +10 dB", 0, 127, -48, -10, false, 0.0f, 3.1622777f},
        {"ignoreVelocity plays at the zone's own gains", 2, 1, -48, 0, true, -0.25f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        instrument.settings().velocityCurve = c.curve;
        instrument.settings().velocityFloorDb = c.floorDb;
        instrument.settings().velocityCeilingDb = c.ceilingDb;
        auto zone = constantZone(1000, [&](MZoneSettings& s) {
            s.ignoreVelocity = c.ignoreVelocity ? 1 : 0;
            s.pan = c.pan;
        });
        MVoice voice;
        ASSERT_TRUE(voice.startNote(zone.get(), 60, c.velocity, 0));
        EXPECT_NEAR(voice.velocityGain(), c.gain, 1e-5f);
        // Attack 0: level 1 at the first sample, and no ramp from silence.
        float left = 0.0f;
        float right = 0.0f;
        ASSERT_TRUE(voice.renderSample(left, right));
        EXPECT_EQ(voice.level(), 1.0f);
        // The output is the 0.5 sample value times the velocity gain times the zone's pan gain,
        // with no envelope attenuation on the first sample.
        EXPECT_NEAR(left, 0.5f * c.gain * zone->panGainLeft(), 1e-5f);
        EXPECT_NEAR(right, 0.5f * c.gain * zone->panGainRight(), 1e-5f);
    }
}

TEST_F(VoiceTest, IncrementComesFromNoteRootTuningAndSampleRates)
{
    instrument.sampleRate() = 48000.0f;
    struct Case {
        const char* name;
        std::int32_t rootKey;
        std::int32_t fixedPitch;
        float fineTune;
        double increment;
    };
    // The first case is 2 × 44100 / 48000 = 1.8375. Fixed pitch drops the octave and leaves 44100
    // / 48000 = 0.91875. Root 72 with +1200 cents gives the octave back. A root of INT32_MIN puts
    // the note so far above the root that the ratio overflows to infinity.
    const Case cases[] = {
        {"an octave up at 44.1 kHz played at 48 kHz", 60, 0, 0.0f, 1.8375},
        {"fixed pitch ignores the note", 60, 1, 0.0f, 0.91875},
        {"fine tune in cents", 72, 0, 1200.0f, 1.8375},
        {"root keys far outside MIDI still transpose", std::numeric_limits<std::int32_t>::min(), 0, 0.0f, INFINITY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto zone = constantZone(1000, [&](MZoneSettings& s) {
            s.rootKey = c.rootKey;
            s.fixedPitch = c.fixedPitch;
            s.fineTune = c.fineTune;
        });
        MVoice voice;
        ASSERT_TRUE(voice.startNote(zone.get(), 72, kVelocityMax, 0));
        if (std::isinf(c.increment)) {
            EXPECT_TRUE(std::isinf(voice.currentIncrement()));
            // Such a voice must not produce even one sample.
            EXPECT_EQ(renderUntilIdle(voice, 10), 0) << "a voice pitched beyond any range ends at once";
        } else {
            EXPECT_NEAR(voice.currentIncrement(), c.increment, 1e-6);
        }
    }
}

TEST_F(VoiceTest, GlideRisesInEqualStepsAndLandsExactlyOnTheNewPitch)
{
    instrument.sampleRate() = 48000.0f;
    instrument.lastNote() = 60;
    instrument.settings().glideTime = 100.0f;
    // lastNote is 60 and the zone's root is 67, so a mono-mode note 67 starts its glide 7
    // semitones below the target pitch.
    auto zone = constantZone(20000, [](MZoneSettings& s) { s.rootKey = 67; });

    instrument.settings().voiceMode = 1;
    MVoice voice;
    ASSERT_TRUE(voice.startNote(zone.get(), 67, kVelocityMax, 0));
    const float from = semitonesToRatio(-7.0f);
    EXPECT_EQ(voice.glideRatio(), from);
    // The glide is linear in ratio: 100 ms at 48 kHz is 4800 samples, each adding the same step.
    const float step = (1.0f - from) / 4800.0f;
    float left = 0.0f;
    float right = 0.0f;
    float previous = voice.glideRatio();
    int samples = 0;
    while (voice.glideRatio() != 1.0f && samples < 5000) {
        voice.renderSample(left, right);
        const float now = voice.glideRatio();
        // The final step is skipped because the ratio is set exactly to 1.0 rather than reaching
        // it by accumulation.
        if (now != 1.0f) {
            ASSERT_NEAR(now - previous, step, 1e-6f) << "sample " << samples;
        }
        previous = now;
        ++samples;
    }
    EXPECT_EQ(voice.glideRatio(), 1.0f);
    // 100 ms at 48 kHz, give or take the rounding of 4800 single-precision steps.
    EXPECT_NEAR(samples, 4800, 4);

    struct NoGlide {
        const char* name;
        std::int32_t voiceMode;
        float glideTime;
    };
    // Each case uses a fresh voice, so no earlier state can account for a ratio of exactly 1.
    for (const NoGlide& c : {NoGlide{"polyphonic mode never glides", 0, 100.0f}, NoGlide{"glide time 0 starts at the new pitch", 1, 0.0f}}) {
        SCOPED_TRACE(c.name);
        instrument.settings().voiceMode = c.voiceMode;
        instrument.settings().glideTime = c.glideTime;
        MVoice fresh;
        ASSERT_TRUE(fresh.startNote(zone.get(), 67, kVelocityMax, 0));
        EXPECT_EQ(fresh.glideRatio(), 1.0f);
    }
}

TEST_F(VoiceTest, ALegatoNoteOnAPlayingVoiceKeepsItsZoneAndGlidesToTheNewPitch)
{
    instrument.sampleRate() = 48000.0f;
    // In voice mode 2, a note on a sounding voice is taken as legato. The call still reports
    // success, but the voice keeps its first zone and read position and changes only its note and
    // its glide target.
    instrument.settings().voiceMode = 2;
    instrument.settings().glideTime = 10.0f;
    auto first = constantZone(100000);
    auto second = constantZone(100000);
    MVoice voice;
    ASSERT_TRUE(voice.startNote(first.get(), 60, kVelocityMax, 0));
    const double startIncrement = voice.currentIncrement();
    renderUntilIdle(voice, 100);
    const double position = voice.currentPosition();

    ASSERT_TRUE(voice.startNote(second.get(), 64, kVelocityMax, 0));
    EXPECT_EQ(voice.zone(), first.get());
    EXPECT_EQ(voice.note(), 64);
    EXPECT_EQ(voice.currentPosition(), position);
    renderUntilIdle(voice, 500); // 10 ms at 48 kHz and a few samples of rounding
    // After about 480 samples the glide has finished, leaving a ratio of 4 semitones from the
    // starting pitch, and the increment scales by the same ratio.
    EXPECT_EQ(voice.glideRatio(), semitonesToRatio(4.0f));
    EXPECT_NEAR(voice.currentIncrement(), startIncrement * semitonesToRatio(4.0f), 1e-6);
}

TEST_F(VoiceTest, ReleaseEndsTheVoiceAndAOneShotWithoutReleaseStopsAtOnce)
{
    // loopMode 1 is a one-shot and release 0 means no release stage, so release() must end the
    // voice on the very next render.
    auto oneShot = constantZone(1000, [](MZoneSettings& s) {
        s.loopMode = 1;
        s.release = 0;
    });
    MVoice voice;
    ASSERT_TRUE(voice.startNote(oneShot.get(), 60, kVelocityMax, 0));
    EXPECT_EQ(renderUntilIdle(voice, 3), 3);
    voice.release();
    EXPECT_TRUE(voice.isReleasing());
    EXPECT_EQ(renderUntilIdle(voice, 10), 0);
    EXPECT_FALSE(voice.isActive());

    // An ordinary release falls to 0 in finite time and ends the voice.
    auto held = constantZone(100000, [](MZoneSettings& s) { s.release = 10; });
    ASSERT_TRUE(voice.startNote(held.get(), 60, kVelocityMax, 0));
    renderUntilIdle(voice, 100);
    voice.release();
    // A release of 10 must end somewhere between 100 and 2000 samples. This bounds the timing
    // loosely, without assuming the envelope's exact shape.
    const int releaseSamples = renderUntilIdle(voice, 100000);
    EXPECT_GT(releaseSamples, 100);
    EXPECT_LT(releaseSamples, 2000);
    EXPECT_FALSE(voice.isActive());
}

TEST_F(VoiceTest, AStolenVoiceReleasesFastAndThenStartsItsPendingNote)
{
    auto slow = constantZone(100000, [](MZoneSettings& s) { s.release = 5000; });
    auto next = constantZone(100000);
    MVoice voice;
    // The channel argument (1 here, 2 for the stealing note) is stored with the note, and
    // hasPendingNote compares it too.
    ASSERT_TRUE(voice.startNote(slow.get(), 60, kVelocityMax, 1));
    renderUntilIdle(voice, 10);

    voice.steal();
    // startNote on a stolen voice returns false and only queues the note. The old note keeps
    // sounding until its fast release finishes.
    EXPECT_FALSE(voice.startNote(next.get(), 64, 100, 2));
    EXPECT_TRUE(voice.hasPendingNote(64, 2));
    EXPECT_FALSE(voice.hasPendingNote(64, 3));
    EXPECT_EQ(voice.note(), 60);
    float left = 0.0f;
    float right = 0.0f;
    voice.renderSample(left, right);
    // After one sample the level has already dropped by a fixed multiple of
    // kFastReleaseCoefficient, whatever the zone's own release of 5000.
    EXPECT_FLOAT_EQ(voice.level(), 1.0f - 1.5873016f * MVoice::kFastReleaseCoefficient);
    int samples = 1;
    // The loop counts samples until the note number switches, which is the moment the pending note
    // takes over.
    while (voice.note() == 60 && samples < 1000) {
        voice.renderSample(left, right);
        ++samples;
    }
    EXPECT_LT(samples, 200) << "the fast release ignores the zone's long release";
    EXPECT_TRUE(voice.isActive());
    EXPECT_EQ(voice.note(), 64);
    EXPECT_EQ(voice.channel(), 2);
    EXPECT_EQ(voice.zone(), next.get());

    // A second steal of a stolen voice starts the pending note at once.
    voice.steal();
    voice.startNote(slow.get(), 70, kVelocityMax, 0);
    // Stealing a voice that already has a pending note skips the second fast release and starts
    // that note immediately.
    voice.steal();
    EXPECT_TRUE(voice.isActive());
    EXPECT_EQ(voice.note(), 70);
    EXPECT_EQ(voice.zone(), slow.get());

    // Cancelling the pending note leaves a plain releasing voice that ends.
    voice.steal();
    voice.startNote(next.get(), 72, kVelocityMax, 0);
    // With the pending note dropped, the voice finishes its fast release and goes idle, and its
    // note stays 70.
    voice.cancelPending();
    EXPECT_FALSE(voice.hasPendingNote(72, 0));
    renderUntilIdle(voice, 1000000);
    EXPECT_FALSE(voice.isActive());
    EXPECT_EQ(voice.note(), 70);

    // An idle voice cannot be stolen: the next note simply starts.
    voice.steal();
    EXPECT_TRUE(voice.startNote(next.get(), 50, kVelocityMax, 0));
}

TEST_F(VoiceTest, LoopedPositionsWrapIntoTheLoopWhateverTheIncrement)
{
    struct Case {
        const char* name;
        float instrumentRate;
        std::uint8_t note;
        std::int32_t loopMode;
        std::uint64_t start, loopStart, loopEnd;
        double firstPosition;
    };
    // At 29400 Hz and the root note, the increment is 44100 / 29400 = 1.5. From 1999 it reaches
    // 2000.5, past the end at 2000, and wraps back by the loop length of 1000 to 1000.5. Two
    // octaves up at 44100 Hz the increment is 4: 100 + 4 wraps to 100 in a one-frame loop. An
    // increment of 3 from 100 gives 103, which wraps by 2 to 101.
    const Case cases[] = {
        {"increment 1.5 from 1999 lands on 1000.5", 29400.0f, 60, 2, 1999, 1000, 2000, 1000.5},
        {"a one-frame loop played two octaves up stays in the loop", 44100.0f, 84, 2, 100, 100, 101, 100.0},
        {"increment 3 over a two-frame loop", 29400.0f, 72, 2, 100, 100, 102, 101.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        instrument.sampleRate() = c.instrumentRate;
        auto zone = constantZone(3000);
        // These loop settings are applied after constantZone has fitted the zone, so they reach
        // the voice exactly as written.
        zone->settings.loopMode = c.loopMode;
        zone->settings.start = c.start;
        zone->settings.loopStart = c.loopStart;
        zone->settings.loopEnd = c.loopEnd;
        MVoice voice;
        ASSERT_TRUE(voice.startNote(zone.get(), c.note, kVelocityMax, 0));
        float left = 0.0f;
        float right = 0.0f;
        ASSERT_TRUE(voice.renderSample(left, right));
        EXPECT_NEAR(voice.currentPosition(), c.firstPosition, 1e-3);
        EXPECT_EQ(renderUntilIdle(voice, 1000), 1000) << "the loop never ends the note";
        EXPECT_GE(voice.currentPosition(), static_cast<double>(c.loopStart));
        EXPECT_LT(voice.currentPosition(), static_cast<double>(c.loopEnd));
    }
    // A one-shot zone with the same loop plays through to its end.
    instrument.sampleRate() = 44100.0f;
    auto oneShot = constantZone(3000, [](MZoneSettings& s) {
        s.loopMode = 1;
        s.loopStart = 100;
        s.loopEnd = 200;
    });
    MVoice voice;
    ASSERT_TRUE(voice.startNote(oneShot.get(), 60, kVelocityMax, 0));
    // In one-shot mode the loop points are ignored: the voice plays to the end of the 3000-frame
    // sample, which comes out as exactly 2998 rendered samples.
    EXPECT_EQ(renderUntilIdle(voice, 10000), 2998);
}

TEST_F(VoiceTest, PitchReturnsToTheNoteOnTheSampleTheLfoStopsApplying)
{
    auto zone = constantZone(100000);
    instrument.settings().lfoTarget = 1;
    instrument.settings().lfoDepth = 1.0f;
    // With target 1, a depth of 1 and an LFO value of 1, the pitch rises by one semitone, and this
    // is already in place at startNote.
    instrument.modulation().lfoValue = 1.0f;
    MVoice voice;
    ASSERT_TRUE(voice.startNote(zone.get(), 60, kVelocityMax, 0));
    EXPECT_NEAR(voice.currentIncrement(), semitonesToRatio(1.0f), 1e-6);

    // A controller reset drops the depth to 0 in one step.
    instrument.settings().lfoDepth = 0.0f;
    float left = 0.0f;
    float right = 0.0f;
    // The increment is recomputed on every sample without smoothing, so it is back to exactly 1.0
    // on the first render after the depth drops to 0.
    voice.renderSample(left, right);
    EXPECT_EQ(voice.currentIncrement(), 1.0);
    voice.renderSample(left, right);
    EXPECT_EQ(voice.currentIncrement(), 1.0);
}

TEST_F(VoiceTest, InterpolationReadsSilenceBeforeTheFirstFrameAndMonoFeedsBothSides)
{
    kovwin::test::WavContent wav;
    wav.samples = {8000, 12000, 4000, -4000, 0, 0, 0, 0};
    auto zone = std::make_unique<MZone>(instrument.zoneContext(), writeWav(wav), nullptr, 0);
    // The two rates are equal here, so root 72 against note 60 gives half speed, and the second
    // sample falls halfway between frames 0 and 1.
    zone->settings.rootKey = 72; // an octave down: increment 0.5
    zone->fitToSample();
    instrument.settings().interpolation = 1;
    MVoice voice;
    ASSERT_TRUE(voice.startNote(zone.get(), 60, kVelocityMax, 0));
    float left = 0.0f;
    float right = 0.0f;
    ASSERT_TRUE(voice.renderSample(left, right));
    EXPECT_FLOAT_EQ(left, 8000.0f / 32768.0f) << "a whole position reads the frame itself";
    ASSERT_TRUE(voice.renderSample(left, right));
    const float s = 1.0f / 32768.0f;
    // Four-point interpolation at position 0.5 takes frames -1 to 2. Frame -1 lies before the
    // sample and is read as 0.
    EXPECT_FLOAT_EQ(left, interpolate4(0.5f, 0.0f, 8000 * s, 12000 * s, 4000 * s, 1));
    // The mono source is copied to both outputs unchanged.
    EXPECT_EQ(left, right);
}

TEST_F(VoiceTest, BrokenTuningFromAFileEndsTheVoiceInsteadOfPlayingNonsense)
{
    // Whether startNote accepts these fine tunes is left open. What must hold is that every
    // rendered sample is finite, and that any voice still active has a finite position.
    for (float fineTune : {NAN, INFINITY, -INFINITY}) {
        SCOPED_TRACE(fineTune);
        auto zone = constantZone(1000, [&](MZoneSettings& s) { s.fineTune = fineTune; });
        MVoice voice;
        voice.startNote(zone.get(), 60, kVelocityMax, 0);
        float left = 0.0f;
        float right = 0.0f;
        for (int i = 0; i < 4 && voice.renderSample(left, right); ++i)
            EXPECT_TRUE(std::isfinite(left));
        EXPECT_FALSE(voice.isActive() && !std::isfinite(voice.currentPosition()));
    }
}

TEST_F(VoiceTest, StartingAndRenderingAllocateNothing)
{
    auto zone = constantZone(5000, [](MZoneSettings& s) {
        s.loopMode = 2;
        s.loopStart = 100;
        s.loopEnd = 4000;
    });
    instrument.settings().voiceMode = 1;
    instrument.settings().glideTime = 50.0f;
    instrument.settings().lfoDepth = 0.5f;
    MVoice voice;
    // The counter starts after the zone is built, so it covers only startNote, rendering with
    // loop, glide and LFO active, steal, and the pending note's start.
    kovwin::test::ScopedAllocationCounter counter;
    voice.startNote(zone.get(), 64, 100, 0);
    float left = 0.0f;
    float right = 0.0f;
    for (int i = 0; i < 10000; ++i)
        voice.renderSample(left, right);
    voice.steal();
    voice.startNote(zone.get(), 67, 100, 0);
    renderUntilIdle(voice, 1000);
    EXPECT_EQ(counter.allocations(), 0u);
}
