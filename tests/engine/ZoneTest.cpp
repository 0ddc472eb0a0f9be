/*
 * Checks MZone on its own, alongside one engine-level test. Covered: what opening a WAV gives as
 * starting values, how fitToSample puts start, end and loop in range and in order, how
 * updateCoefficients merges zone and group settings into envelope coefficients and gains, and how
 * frameAt clamps reads. The tests take most zones from rampZone in SampleZoneFixture, whose
 * callback edits the settings before the zone is returned. The last test uses a prepared engine to
 * check that clear() stops voices and drops pending notes that would play a removed zone.
 */
#include "SampleZoneFixture.h"
#include "support/EngineScene.h"

#include "engine/model/MGroup.h"
#include "engine/voice/MVoice.h"
#include "engine/dsp/Tables.h"
#include "support/EmbeddedBlockWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

class ZoneTest : public ::testing::Test, public SampleZoneFixture {};

// The largest unsigned value a file could put in a frame setting.
constexpr std::uint64_t kHuge = std::numeric_limits<std::uint64_t>::max();

} // namespace

TEST_F(ZoneTest, OpenTakesTheSamplesLengthLoopAndUnityNoteAsStartingValues)
{
    kovwin::test::WavContent wav;
    wav.format.channels = 2;
    wav.format.sampleRate = 48000;
    wav.samples.assign(200, 0);
    wav.withSampleChunk = true;
    wav.unityNote = 0xC8; // a signed byte: -56
    wav.loops = {{10, 60}};
    MZone zone(instrument.zoneContext(), writeWav(wav), nullptr, 0);
    ASSERT_TRUE(zone.loaded);
    EXPECT_FALSE(zone.mono);
    // 200 interleaved samples on 2 channels make 100 frames, so end is the last frame index, 99.
    EXPECT_EQ(zone.settings.end, 99u);
    EXPECT_EQ(zone.settings.loopMode, 2);
    EXPECT_EQ(zone.settings.loopStart, 10u);
    EXPECT_EQ(zone.settings.loopEnd, 60u);
    EXPECT_EQ(zone.settings.rootKey, -56);
    EXPECT_EQ(zone.settings.release, 100.0f);
    EXPECT_EQ(zone.dataFrames(), 100);
}

TEST_F(ZoneTest, FileLoopsOutsideTheSampleAreNotTakenEvenForTheStreamingPreload)
{
    instrument.settings().diskStreaming = 1;
    instrument.settings().preloadFrames = 64;
    // Each loop is unusable: {5,5} is empty, {40,20} is reversed, {-4,8} starts before frame 0 and
    // {10,101} ends past the 100-frame sample.
    const kovwin::test::WavLoop loops[] = {{5, 5}, {40, 20}, {-4, 8}, {10, 101}};
    for (const kovwin::test::WavLoop& loop : loops) {
        SCOPED_TRACE(testing::Message() << "loop " << loop.start << ".." << loop.end);
        kovwin::test::WavContent wav;
        wav.samples.assign(100, 1000);
        wav.withSampleChunk = true;
        wav.loops = {loop};
        MZone zone(instrument.zoneContext(), writeWav(wav), nullptr, 0);
        ASSERT_TRUE(zone.loaded);
        EXPECT_EQ(zone.settings.loopMode, 0);
        EXPECT_EQ(zone.settings.loopStart, 0u);
        // With no loop taken, loopEnd falls back to the last frame, 99.
        EXPECT_EQ(zone.settings.loopEnd, 99u);
        // The data length is still the 64-frame preload, not the rejected loop.
        EXPECT_EQ(zone.dataFrames(), 64);
    }
}

TEST_F(ZoneTest, SamplesThatCannotBeOpenedLeaveTheZoneNotLoadedWithoutData)
{
    MZone missing(instrument.zoneContext(), folder.file("absent.wav"), nullptr, 0);
    EXPECT_FALSE(missing.loaded);
    EXPECT_EQ(missing.dataFrames(), 0);
    float left = 1.0f;
    float right = 1.0f;
    // With no data, frameAt overwrites both outputs with 0.
    missing.frameAt(0, left, right);
    EXPECT_EQ(left, 0.0f);
    EXPECT_EQ(right, 0.0f);
    missing.fitToSample(); // nothing to fit to
}

TEST_F(ZoneTest, FitToSampleKeepsStartLoopAndEndInsideTheSampleAndInOrder)
{
    struct Case {
        const char* name;
        std::uint64_t start, end, loopStart, loopEnd;
        std::uint64_t wantStart, wantEnd, wantLoopStart, wantLoopEnd;
    };
    // The expected values keep end at or below the last frame (44099), start below end, and start
    // ≤ loopStart < loopEnd ≤ end. For example, start 50000 becomes 44098 so end can be 44099. A
    // zero-length loop at 1500 becomes 1499..1500, and the reversed 1800..1200 becomes 1199..1200.
    const Case cases[] = {
        {"fits already", 100, 40000, 1000, 2000, 100, 40000, 1000, 2000},
        {"end beyond the sample", 0, 1000000, 0, 10, 0, 44099, 0, 10},
        {"start beyond the sample", 50000, 1000000, 0, 0, 44098, 44099, 44098, 44099},
        {"end 0", 0, 0, 0, 0, 0, 1, 0, 1},
        {"loop end 0", 0, 500, 0, 0, 0, 500, 0, 1},
        {"loop end beyond end", 0, 500, 100, 900, 0, 500, 100, 500},
        {"loop start before start", 300, 500, 100, 400, 300, 500, 300, 400},
        {"loop wholly before start", 1000, 2000, 100, 500, 1000, 2000, 1000, 1001},
        {"loop ends at start", 1000, 2000, 100, 1000, 1000, 2000, 1000, 1001},
        {"zero-length loop", 1000, 2000, 1500, 1500, 1000, 2000, 1499, 1500},
        {"reversed loop", 1000, 2000, 1800, 1200, 1000, 2000, 1199, 1200},
        {"everything at the largest value", kHuge, kHuge, kHuge, kHuge, 44098, 44099, 44098, 44099},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The checks read the settings exactly as rampZone returns them.
        auto zone = rampZone(44100, 1, [&](MZoneSettings& s) {
            s.loopMode = 2;
            s.start = c.start;
            s.end = c.end;
            s.loopStart = c.loopStart;
            s.loopEnd = c.loopEnd;
        });
        EXPECT_EQ(zone->settings.start, c.wantStart);
        EXPECT_EQ(zone->settings.end, c.wantEnd);
        EXPECT_EQ(zone->settings.loopStart, c.wantLoopStart);
        EXPECT_EQ(zone->settings.loopEnd, c.wantLoopEnd);
    }
}

TEST_F(ZoneTest, CoefficientsFollowZoneAndGroupSettings)
{
    const float rate = instrument.sampleRate();
    // This is a one-pole coefficient for a time in milliseconds converted to samples. A time of 0
    // would divide by zero, which is why zero attack is expected to be exactly 1.
    const auto timeCoefficient = [rate](float ms) { return static_cast<float>(1.0 - std::exp(-1.0 / (ms * rate / 1000.0))); };
    struct Case {
        const char* name;
        std::function<void(MZoneSettings&, MGroupSettings&)> edit;
        std::function<void(const MZone&)> check;
    };
    const Case cases[] = {
        {"attack 0 jumps, release 0 becomes 1 ms",
         [](MZoneSettings& z, MGroupSettings&) { z.attack = 0; z.release = 0; },
         [&](const MZone& zone) {
             EXPECT_EQ(zone.attackCoefficient(), 1.0f);
             EXPECT_FLOAT_EQ(zone.releaseCoefficient(), timeCoefficient(1.0f));
         }},
        {"times are scaled by the group",
         [](MZoneSettings& z, MGroupSettings& g) { z.attack = 10; z.decay = 20; z.release = 30; g.attackScale = 2; g.decayScale = 0.5f; g.releaseScale = 1.5f; },
         [&](const MZone& zone) {
             // Group scales multiply the zone times: attack 10 × 2 = 20, decay 20 × 0.5 = 10,
             // release 30 × 1.5 = 45.
             EXPECT_FLOAT_EQ(zone.attackCoefficient(), timeCoefficient(20.0f));
             EXPECT_FLOAT_EQ(zone.decayCoefficient(), timeCoefficient(10.0f));
             EXPECT_FLOAT_EQ(zone.releaseCoefficient(), timeCoefficient(45.0f));
         }},
        {"a sustain below 0 dB without decay gets a 1 ms decay",
         [](MZoneSettings& z, MGroupSettings&) { z.sustain = -6; z.decay = 0; },
         [&](const MZone& zone) {
             EXPECT_FLOAT_EQ(zone.decayCoefficient(), timeCoefficient(1.0f));
             // The sustain gain is the plain dB conversion of -6.
             EXPECT_EQ(zone.sustainGain(), dbToGain(-6.0f));
         }},
        {"a one-shot zone keeps release 0",
         [](MZoneSettings& z, MGroupSettings&) { z.loopMode = 1; z.release = 0; },
         [&](const MZone& zone) { EXPECT_EQ(zone.releaseCoefficient(), 0.0f); }},
        {"group sustain scale 1.5 lifts -3 dB to at most 0 dB",
         [](MZoneSettings& z, MGroupSettings& g) { z.sustain = -3; g.sustainScale = 1.5f; },
         [&](const MZone& zone) { EXPECT_EQ(zone.sustainGain(), 1.0f); }},
        {"group volume -30 dB silences the zone",
         [](MZoneSettings& z, MGroupSettings& g) { z.volume = 12; g.volume = -30; },
         [&](const MZone& zone) { EXPECT_EQ(zone.volumeGain(), 0.0f); }},
        {"zone and group volumes add",
         [](MZoneSettings& z, MGroupSettings& g) { z.volume = -4; g.volume = -2; },
         [&](const MZone& zone) { EXPECT_EQ(zone.volumeGain(), dbToGain(-6.0f)); }},
        {"pan left lowers the right gain",
         [](MZoneSettings& z, MGroupSettings&) { z.pan = -0.25f; },
         [&](const MZone& zone) { EXPECT_EQ(zone.panGainLeft(), 1.0f); EXPECT_EQ(zone.panGainRight(), 0.75f); }},
        {"zone and group pan add up to at most fully right",
         [](MZoneSettings& z, MGroupSettings& g) { z.pan = 0.6f; g.pan = 0.6f; },
         [&](const MZone& zone) { EXPECT_EQ(zone.panGainLeft(), 0.0f); EXPECT_EQ(zone.panGainRight(), 1.0f); }},
        {"non-finite values from a file count as 0",
         [](MZoneSettings& z, MGroupSettings& g) { z.volume = NAN; z.pan = INFINITY; z.attack = NAN; g.volume = NAN; },
         [&](const MZone& zone) {
             // NaN and infinity are read as 0: volume 0 dB gives gain 1, pan 0 leaves both gains
             // at 1, and attack 0 jumps.
             EXPECT_EQ(zone.volumeGain(), 1.0f);
             EXPECT_EQ(zone.panGainLeft(), 1.0f);
             EXPECT_EQ(zone.panGainRight(), 1.0f);
             EXPECT_EQ(zone.attackCoefficient(), 1.0f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MGroup group;
        auto zone = rampZone(100, 1);
        // Release starts at a non-zero value, so cases that set it to 0 actually change it.
        zone->settings.release = 100;
        c.edit(zone->settings, group.settings);
        // The group is attached before updateCoefficients so the group settings take part.
        zone->group = &group;
        zone->updateCoefficients();
        c.check(*zone);
        zone->group = nullptr;
    }
}

TEST_F(ZoneTest, FrameAtClampsToTheDataAndScalesInt16)
{
    for (int channels = 1; channels <= 2; ++channels) {
        SCOPED_TRACE(channels);
        auto zone = rampZone(100, channels);
        float left = 0.0f;
        float right = 0.0f;
        const struct {
            std::int64_t frame;
            std::int64_t expected;
        } reads[] = {{0, 0}, {42, 42}, {99, 99}, {100, 99}, {1000000, 99}, {-1, 0}, {std::numeric_limits<std::int64_t>::min(), 0}};
        for (const auto& read : reads) {
            zone->frameAt(read.frame, left, right);
            EXPECT_EQ(left, static_cast<float>(read.expected) / 32768.0f) << read.frame;
            // Mono duplicates left into right; stereo's right channel carries the negated ramp.
            EXPECT_EQ(right, channels == 1 ? left : -left) << read.frame;
        }
    }
}

TEST(ZoneRemoval, ClearingTheInstrumentStopsEveryVoiceAndDropsPendingNotesThatWouldPlayItsZones)
{
    MInstrument engine;
    kovwin::test::prepareEngine(engine, 4);
    MZone* doomed = kovwin::test::addTestZone(engine, *engine.groupAt(0));
    MZone* other = kovwin::test::addTestZone(engine, *engine.groupAt(0));
    MVoice& playing = *engine.voiceSlots()[0];
    MVoice& stolen = *engine.voiceSlots()[1];
    ASSERT_TRUE(playing.startNote(doomed, 60, 100, 0));
    ASSERT_TRUE(stolen.startNote(other, 62, 100, 0));
    // The note started after steal() waits as a pending note, as hasPendingNote checks below.
    stolen.steal();
    stolen.startNote(doomed, 64, 100, 0);

    // clear() must stop the playing voice and drop the pending note on doomed rather than start
    // it.
    engine.clear();
    EXPECT_FALSE(playing.isActive());
    EXPECT_FALSE(stolen.isActive()) << "the pending note must not start on a zone being deleted";
    EXPECT_FALSE(stolen.hasPendingNote(64, 0));
}
