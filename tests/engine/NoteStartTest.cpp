/*
 * Tests which voices a note-on starts and how later events end them. The fixture builds an
 * MInstrument with prepareEngine and drives it with a ManualClock. Each helper note moves the
 * clock on 10 ms, sends the MIDI message and dispatches the queue, so every note gets its own
 * start time, by which playNote finds the voices it started. The tests set group play modes (0
 * stack, 1 round robin, 2 random robin, above that total random), group ranges, voice modes, choke
 * groups, one-shot zones, channel triggers and release triggers. Each then checks which zones
 * sound and which voices are releasing or sustained.
 */
#include "engine/instrument/MInstrument.h"
#include "engine/model/MZone.h"
#include "engine/dsp/Tables.h"
#include "platform/Random.h"
#include "support/EngineScene.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace kovwin::test;

namespace {

// Sets only the key range; every other field keeps its TestZone default.
TestZone keys(int low, int high)
{
    TestZone zone;
    zone.keyLow = low;
    zone.keyHigh = high;
    return zone;
}

TestZone velocities(int low, int high)
{
    TestZone zone;
    zone.velocityLow = low;
    zone.velocityHigh = high;
    return zone;
}

// Returns a copy with the choke group set; zones in group 0 choke nothing.
TestZone choked(TestZone zone, int chokeGroup)
{
    zone.chokeGroup = chokeGroup;
    return zone;
}

// loopMode 1 is the setting the one-shot test relies on to keep a zone playing through note-offs.
TestZone oneShot(TestZone zone)
{
    zone.loopMode = 1;
    return zone;
}

class NoteStart : public ::testing::Test {
protected:
    NoteStart()
        : engine(std::make_unique<MInstrument>())
    {
        prepareEngine(*engine);
    }

    // Group 0, created by prepareEngine.
    MGroup& group() { return *engine->groupAt(0); }

    // The zones of the voices that the note-on started, in slot order.
    std::vector<MZone*> playNote(int note, int velocity = 100, int status = 0x90)
    {
        // Without the 10 ms step, a voice started by an earlier note could share the start time
        // and be counted as started by this one.
        clock.advance(10.0);
        sendMidi(*engine, status, note, velocity);
        dispatchQueued(*engine);
        std::vector<MZone*> zones;
        for (MVoice* voice : engine->voiceSlots())
            if (voice->isActive() && voice->startTime() == engine->keyOnMs(note & 0x7F))
                zones.push_back(voice->zone());
        return zones;
    }

    // Callers pass 0x90 for a velocity-0 note-on, or another channel's note-off status.
    void releaseNote(int note, int status = 0x80)
    {
        clock.advance(10.0);
        sendMidi(*engine, status, note, 0);
        dispatchQueued(*engine);
    }

    // The first active voice on the note in slot order, or nullptr.
    MVoice* voicePlaying(int note)
    {
        for (MVoice* voice : engine->voiceSlots())
            if (voice->isActive() && voice->note() == note)
                return voice;
        return nullptr;
    }

    // Declared before engine, so the clock is constructed first and destroyed last.
    ManualClock clock;
    std::unique_ptr<MInstrument> engine;
};

} // namespace

TEST_F(NoteStart, RoundRobinContinuesFromTheLastPickAcrossCells)
{
    group().settings.playMode = 1;
    MZone* zones[3];
    for (MZone*& zone : zones)
        zone = addTestZone(*engine, group());
    // Round robin runs 1, 2, 0, 1, 2 even though each note differs: one cursor is shared by every
    // note.
    const int expected[] = {1, 2, 0, 1, 2};
    for (int position : expected)
        EXPECT_EQ(playNote(60 + position), std::vector<MZone*>{zones[position]});
}

TEST_F(NoteStart, RandomRobinNeverRepeatsThePreviousPosition)
{
    group().settings.playMode = 2;
    for (int i = 0; i < 3; ++i)
        addTestZone(*engine, group());
    // A fixed seed makes the 200 picks the same on every run.
    platform::seedRandomForTesting(11);
    int previous = group().lastPick;
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(playNote(60).size(), 1u);
        EXPECT_NE(group().lastPick, previous);
        previous = group().lastPick;
        releaseNote(60);
    }
}

TEST_F(NoteStart, RandomRobinOverOneZonePlaysItEveryTime)
{
    group().settings.playMode = 2;
    MZone* only = addTestZone(*engine, group());
    // With one position there is nothing else to pick, so avoiding a repeat never applies.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(playNote(60), std::vector<MZone*>{only});
}

TEST_F(NoteStart, TotalRandomIsReproducibleWithAFixedSeedAndMayRepeat)
{
    group().settings.playMode = 7; // above 3 behaves as total random
    for (int i = 0; i < 4; ++i)
        addTestZone(*engine, group());
    // Reseeds on each call, so two calls must give identical picks; pickZone is called directly
    // and starts no voice.
    auto picks = [this] {
        platform::seedRandomForTesting(1234);
        std::vector<int> result;
        for (int i = 0; i < 64; ++i) {
            group().pickZone(60, 100);
            result.push_back(group().lastPick);
        }
        return result;
    };
    const std::vector<int> first = picks();
    EXPECT_EQ(picks(), first);
    bool repeated = false;
    for (std::size_t i = 1; i < first.size(); ++i)
        repeated = repeated || first[i] == first[i - 1];
    // Unlike random robin, total random may pick the same position twice in a row.
    EXPECT_TRUE(repeated);
}

TEST_F(NoteStart, StackStartsEveryZoneOfTheCellInZoneOrderOnEachNote)
{
    group().settings.playMode = 0;
    std::vector<MZone*> zones;
    for (int i = 0; i < 3; ++i)
        zones.push_back(addTestZone(*engine, group()));
    // Covers keys 70–80 only, so neither note 60 nor 61 starts it.
    addTestZone(*engine, group(), keys(70, 80));
    EXPECT_EQ(playNote(60), zones);
    EXPECT_EQ(playNote(61), zones);
    // Stack mode never moves the layer cursor.
    EXPECT_EQ(group().layerCursor, 0);
}

TEST_F(NoteStart, GroupRangesGateTheNoteWhateverTheZoneRanges)
{
    struct Case {
        int note;
        int velocity;
        bool starts;
    };
    // Bounds are inclusive: 48/20 and 72 start a voice, while 47, 73, velocity 19 and 101 do not,
    // although the zone itself covers every key and velocity.
    const Case cases[] = {{60, 100, true}, {47, 100, false}, {73, 100, false}, {60, 19, false}, {60, 101, false},
                          {48, 20, true}, {72, 100, true}};
    group().settings.playMode = 1;
    group().settings.keyLow = 48;
    group().settings.keyHigh = 72;
    group().settings.velocityLow = 20;
    group().settings.velocityHigh = 100;
    addTestZone(*engine, group());
    for (const Case& c : cases)
        EXPECT_EQ(playNote(c.note, c.velocity).size(), c.starts ? 1u : 0u) << c.note << "/" << c.velocity;
}

TEST_F(NoteStart, FixedVelocityPlaysButTheNoteVelocityChoosesAndDrivesTheLfoDepth)
{
    group().settings.playMode = 1;
    MZone* soft = addTestZone(*engine, group(), velocities(0, 63));
    addTestZone(*engine, group(), velocities(64, 127));
    engine->settings().fixedVelocity = 100;
    engine->settings().lfoSource = 3;
    engine->settings().velocityCurve = 2;
    // Velocity 10 still picks the 0–63 zone although fixedVelocity is 100.
    EXPECT_EQ(playNote(60, 10), std::vector<MZone*>{soft});
    // With lfoSource 3 the LFO depth follows the note's own velocity of 10 through curve 2.
    EXPECT_FLOAT_EQ(engine->settings().lfoDepth, velocityCurveValue(2, 10));
}

TEST_F(NoteStart, AFullPoolStealsTheOldestVoiceAndTheLowestSlotAmongEqualAges)
{
    prepareEngine(*engine, 4);
    group().settings.playMode = 1;
    addTestZone(*engine, group());
    // Slots 1 and 2 are equally oldest at 100 ms.
    const double startTimes[] = {500.0, 100.0, 100.0, 300.0};
    for (int i = 0; i < 4; ++i) {
        clock.set(startTimes[i]);
        sendMidi(*engine, 0x90, 60 + i, 100);
        dispatchQueued(*engine);
    }
    ASSERT_EQ(activeVoices(*engine).size(), 4u);

    clock.set(600.0);
    sendMidi(*engine, 0x90, 70, 100);
    dispatchQueued(*engine);
    // At 600 ms note 70 takes slot 1, the lower of the two oldest; the voice fast-releases with
    // note 70 pending and its start time set to 600.
    MVoice* stolen = engine->voiceSlots()[1];
    EXPECT_TRUE(stolen->isReleasing());
    EXPECT_TRUE(stolen->hasPendingNote(70, 0));
    EXPECT_EQ(stolen->startTime(), 600.0);

    sendMidi(*engine, 0x90, 71, 100);
    dispatchQueued(*engine);
    // Slot 1 now starts at 600, so note 71 takes slot 2, the remaining voice at 100.
    EXPECT_TRUE(engine->voiceSlots()[2]->hasPendingNote(71, 0));
}

TEST_F(NoteStart, MonoModeFastReleasesEverySoundingVoice)
{
    engine->settings().voiceMode = 1;
    group().settings.playMode = 1;
    addTestZone(*engine, group());
    playNote(60);
    MVoice* first = voicePlaying(60);
    // In voice mode 1 the new note gets a different voice and the first one is released.
    playNote(64);
    EXPECT_TRUE(first->isReleasing());
    MVoice* second = voicePlaying(64);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_FALSE(second->isReleasing());
}

TEST_F(NoteStart, LegatoModeGivesTheNextNoteToTheSoundingVoice)
{
    engine->settings().voiceMode = 2;
    group().settings.playMode = 1;
    addTestZone(*engine, group());
    playNote(60);
    MVoice* first = voicePlaying(60);
    // Sent without moving the clock; in voice mode 2 the sounding voice takes note 64 instead of a
    // new voice starting.
    sendMidi(*engine, 0x90, 64, 100);
    dispatchQueued(*engine);
    EXPECT_EQ(activeVoices(*engine), std::vector<MVoice*>{first});
    EXPECT_EQ(first->note(), 64);
    EXPECT_EQ(engine->lastNote(), 64);
}

TEST_F(NoteStart, ChokeGroupsFastReleaseTheirVoicesAndZeroChokesNothing)
{
    group().settings.playMode = 1;
    addTestZone(*engine, group(), choked(keys(60, 60), 5));
    addTestZone(*engine, group(), choked(keys(62, 62), 5));
    addTestZone(*engine, group(), keys(64, 64));
    addTestZone(*engine, group(), keys(65, 65));
    // Keys 60 and 62 share choke group 5; 64 and 65 are in group 0.
    playNote(60);
    playNote(64);
    MVoice* choked = voicePlaying(60);
    MVoice* unchoked = voicePlaying(64);
    // Note 62 releases the voice of 60 but not its own; note 65 leaves 64 alone.
    playNote(62);
    playNote(65);
    EXPECT_TRUE(choked->isReleasing());
    EXPECT_FALSE(unchoked->isReleasing());
    EXPECT_FALSE(voicePlaying(62)->isReleasing());
}

TEST_F(NoteStart, SustainPedalHoldsReleasedNotesUntilItIsLifted)
{
    group().settings.playMode = 1;
    addTestZone(*engine, group());
    playNote(60);
    MVoice* voice = voicePlaying(60);
    // Value 64 presses the pedal, 63 lifts it.
    sendMidi(*engine, 0xB0, 64, 64);
    releaseNote(60, 0x90); // note-on with velocity 0
    // Held by the pedal, the voice is sustained rather than releasing.
    EXPECT_FALSE(voice->isReleasing());
    EXPECT_TRUE(voice->isSustained());
    sendMidi(*engine, 0xB0, 64, 63);
    dispatchQueued(*engine);
    EXPECT_TRUE(voice->isReleasing());
}

TEST_F(NoteStart, NoteOffsLeaveOneShotZonesAndOtherChannelsPlaying)
{
    group().settings.playMode = 1;
    addTestZone(*engine, group(), oneShot(keys(60, 60)));
    addTestZone(*engine, group(), keys(62, 62));
    // This group starts only on channel index 3 (status 0x93); its voice reports channel 4.
    MGroup* channelGroup = engine->addGroup("channel 3");
    channelGroup->settings.triggerType = 1;
    channelGroup->settings.triggerChannel = 3;
    channelGroup->settings.playMode = 1;
    addTestZone(*engine, *channelGroup, keys(64, 64));

    playNote(60);
    playNote(62);
    playNote(64, 100, 0x93);
    EXPECT_EQ(voicePlaying(64)->channel(), 4);
    releaseNote(60);
    // A note-off on channel index 1 leaves the channel-3 voice playing; 0x83 releases it.
    releaseNote(64, 0x81);
    EXPECT_FALSE(voicePlaying(60)->isReleasing());
    EXPECT_FALSE(voicePlaying(64)->isReleasing());
    releaseNote(64, 0x83);
    EXPECT_TRUE(voicePlaying(64)->isReleasing());
}

TEST_F(NoteStart, ReleaseTriggerVelocityFallsWithTheTimeTheKeyWasHeld)
{
    struct Case {
        float decayMs;
        double heldMs;
        int onVelocity;
        int expected;
    };
    // Velocity falls with held time: 250 of 1000 ms fits 100 × (1 − 250/1000) = 75. At or past the
    // decay time it is 0, a decay of 0 keeps 100, and a negative hold gives 127.
    const Case cases[] = {
        {1000.0f, 250.0, 100, 75}, {1000.0f, 1000.0, 100, 0}, {1000.0f, 5000.0, 100, 0},
        {0.0f, 250.0, 100, 100},   {1000.0f, -500.0, 100, 127}, // a clock that stepped back
    };
    for (const Case& c : cases) {
        engine = std::make_unique<MInstrument>();
        prepareEngine(*engine);
        group().settings.playMode = 1;
        group().settings.releaseTrigger = 1;
        group().settings.releaseTriggerDecay = c.decayMs;
        addTestZone(*engine, group());
        engine->settings().lfoSource = 3;
        engine->settings().velocityCurve = 2;
        clock.set(10000.0);
        // With a release trigger the note-on starts no voice.
        EXPECT_TRUE(playNote(60, c.onVelocity).empty());
        clock.set(engine->keyOnMs(60) + c.heldMs);
        sendMidi(*engine, 0x80, 60, 0);
        dispatchQueued(*engine);
        // The note-off starts the one release-triggered voice, whose velocity is read through the
        // LFO depth as in the fixed velocity test.
        EXPECT_EQ(activeVoices(*engine).size(), 1u) << c.heldMs;
        EXPECT_FLOAT_EQ(engine->settings().lfoDepth, velocityCurveValue(2, c.expected)) << c.heldMs;
        // Note-offs never release a release-triggered voice.
        sendMidi(*engine, 0x80, 60, 0);
        dispatchQueued(*engine);
        EXPECT_FALSE(activeVoices(*engine).front()->isReleasing());
    }
}

TEST_F(NoteStart, ReleaseTriggersAreDroppedWhileThePedalIsDown)
{
    group().settings.playMode = 1;
    group().settings.releaseTrigger = 1;
    addTestZone(*engine, group());
    // Pedal down (127) before the note, so its release trigger is dropped.
    sendMidi(*engine, 0xB0, 64, 127);
    playNote(60);
    releaseNote(60);
    EXPECT_TRUE(activeVoices(*engine).empty());
}

TEST_F(NoteStart, ControllersReleaseAndSilenceEveryVoice)
{
    group().settings.playMode = 1;
    addTestZone(*engine, group());
    playNote(60);
    playNote(61);
    // All notes off (controller 123) puts every active voice into release.
    sendMidi(*engine, 0xB0, 123, 0);
    dispatchQueued(*engine);
    for (MVoice* voice : activeVoices(*engine))
        EXPECT_TRUE(voice->isReleasing());
}
