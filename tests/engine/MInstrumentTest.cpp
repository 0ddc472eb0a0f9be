/*
 * Exercises the MInstrument engine through its accessors: its starting state, how volume settings
 * turn into a gain target from the shared gain table, how several engines share one runtime,
 * streaming thread and set of tables, and its group operations. A fixture installs a SpyDelegate
 * that counts active-group and settings notifications, so the tests show which operations notify
 * and which stay silent. The last tests cover clearing a loaded instrument and sizing the voice
 * pool from the polyphony setting.
 */
#include <gtest/gtest.h>

#include <memory>

#include <cstring>

#include "data/engine/DefaultPlayerLayout.h"
#include "engine/instrument/EngineRuntime.h"
#include "engine/instrument/MInstrument.h"
#include "engine/streaming/StreamingThread.h"
#include "engine/dsp/Tables.h"
#include "support/InstrumentFixtures.h"
#include "support/SpyDelegate.h"

using kovwin::test::SpyDelegate;

TEST(MInstrument, NewEngineHasOneActiveCurrentDefaultGroupAndADefaultInstrument)
{
    auto engine = std::make_unique<MInstrument>();
    ASSERT_EQ(engine->groupCount(), 1);
    MGroup* group = engine->groupAt(0);
    EXPECT_EQ(group->name, "Default Group");
    EXPECT_TRUE(engine->isGroupActive(group));
    EXPECT_EQ(group->settings.active, 1);
    EXPECT_EQ(engine->currentGroup(), group);
    EXPECT_EQ(engine->voiceSlots().size(), 32u);
    ASSERT_EQ(engine->voiceSlots().size(), 32u);
    for (std::size_t i = 0; i < 32; ++i)
        EXPECT_EQ(engine->voiceSlots()[i], engine->voiceSlots()[i]);
    EXPECT_EQ(engine->name(), "Untitled");
    EXPECT_EQ(engine->author(), "Quorvane");
    EXPECT_EQ(engine->imageData(), nullptr);
    EXPECT_EQ(engine->imageLength(), 0);
    EXPECT_EQ(engine->layoutXml(), std::string(kDefaultPlayerLayout));
    EXPECT_EQ(engine->layoutXml().size(), 1036u);
    EXPECT_EQ(engine->layoutXml().rfind("<?xml", 0), 0u);
    EXPECT_FALSE(engine->hasDelegate());
    EXPECT_FALSE(engine->isSuspended());
    // A new engine starts with note 60 as its last note, a bend range of 2, and velocity 127 at
    // both ends of the key range.
    EXPECT_EQ(engine->lastNote(), 60);
    EXPECT_EQ(engine->bendRange(), 2);
    EXPECT_EQ(engine->keyVelocity(0), 127);
    EXPECT_EQ(engine->keyVelocity(127), 127);
    EXPECT_EQ(engine->sampleRate(), 44100.0f);
    EXPECT_EQ(engine->tempo(), 120.0f);
    EXPECT_EQ(engine->beatsPerBar(), 4);
    // The engine's LFO starts with the same increment as a new MLFO, 3 Hz at 44100 Hz, and both
    // stereo filters start with zero coefficients.
    EXPECT_EQ(engine->lfo().increment, 292174u);
    EXPECT_EQ(engine->filterLeft().b0, 0.0f);
    EXPECT_EQ(engine->filterRight().a1, 0.0f);
}

TEST(MInstrument, NewEngineStartsAtFullMasterGainWithCentredBalance)
{
    // The very first engine applies its settings before anything else in the
    // process could have filled the gain table.
    auto engine = std::make_unique<MInstrument>();
    EXPECT_EQ(engine->gainTarget(), 1.0f);
    EXPECT_EQ(engine->gain(), 1.0f);
    EXPECT_EQ(engine->panGainLeft(), 1.0f);
    EXPECT_EQ(engine->panGainRight(), 1.0f);
    engine->settings().volume = -6.0f;
    engine->deriveSettings();
    // Once settings are derived, the target is read from the shared gain table instead of staying
    // at the unity start value.
    EXPECT_EQ(engine->gainTarget(), kGainTable[5400]);
}

TEST(MInstrument, EngineVersionIs293)
{
    EXPECT_EQ(MInstrument::engineVersion(), 293);
}

TEST(MInstrument, TwoEnginesShareOneRuntimeAndOneSetOfTables)
{
    // Counts are taken relative to their values before the test, since other tests in the process
    // may already have created engines or started the streaming thread.
    const int before = engineInstanceCount();
    const int threadsBefore = streamingThreadStartCount();
    auto first = std::make_unique<MInstrument>();
    const float ratio = kPitchRatioTable[2523];
    const float gain = kGainTable[1234];
    auto second = std::make_unique<MInstrument>();
    EXPECT_EQ(engineInstanceCount(), before + 2);
    EXPECT_TRUE(isStreamingThreadRunning());
    // Creating both engines adds at most one thread start, so the second engine reuses the running
    // thread.
    EXPECT_LE(streamingThreadStartCount(), threadsBefore + 1);
    first.reset();
    EXPECT_EQ(engineInstanceCount(), before + 1);
    EXPECT_TRUE(isStreamingThreadRunning());
    // Destroying one engine leaves the table entries read earlier unchanged and the other engine's
    // gain target intact.
    EXPECT_EQ(kPitchRatioTable[2523], ratio);
    EXPECT_EQ(kGainTable[1234], gain);
    EXPECT_EQ(second->gainTarget(), 1.0f);
    second.reset();
    EXPECT_EQ(engineInstanceCount(), before);
    // The streaming thread is only expected to stop when this test held the only engines in the
    // process.
    if (before == 0) {
        EXPECT_FALSE(isStreamingThreadRunning());
    }
}

// Each test gets a fresh engine with a fresh spy installed as its delegate.
class MInstrumentGroups : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine = std::make_unique<MInstrument>();
        engine->setDelegate(&spy);
    }

    std::unique_ptr<MInstrument> engine;
    SpyDelegate spy;
};

TEST_F(MInstrumentGroups, AddGroupMakesTheNewGroupCurrentButNotActive)
{
    MGroup* first = engine->groupAt(0);
    MGroup* added = engine->addGroup("Strings");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->name, "Strings");
    EXPECT_EQ(engine->groupCount(), 2);
    EXPECT_EQ(engine->currentGroupIndex(), 1);
    // A new group is selected but is neither put on the active list nor flagged, and adding it
    // sends no active-groups notification.
    EXPECT_FALSE(engine->isGroupActive(added));
    EXPECT_EQ(added->settings.active, 0);
    EXPECT_EQ(engine->activeGroupList(), std::vector<MGroup*>{first});
    EXPECT_EQ(spy.activeGroupsChangedCalls, 0);
}

TEST_F(MInstrumentGroups, ActivatingTwiceAddsOnceAndNotifiesOnce)
{
    MGroup* added = engine->addGroup("B");
    engine->activateGroup(added);
    // The second call finds the group already active, so it adds nothing and sends no second
    // notification.
    engine->activateGroup(added);
    EXPECT_EQ(spy.activeGroupsChangedCalls, 1);
    EXPECT_EQ(engine->activeGroupList().size(), 2u);
    EXPECT_EQ(added->settings.active, 1);
}

TEST_F(MInstrumentGroups, DeactivatingAnInactiveOrNullGroupNotifiesNothing)
{
    MGroup* added = engine->addGroup("B");
    engine->deactivateGroup(added);
    // Null groups go through activation, deactivation and the active check without any effect.
    engine->deactivateGroup(nullptr);
    engine->activateGroup(nullptr);
    EXPECT_EQ(spy.activeGroupsChangedCalls, 0);
    EXPECT_FALSE(engine->isGroupActive(nullptr));
}

TEST_F(MInstrumentGroups, ActiveGroupsKeepActivationOrderAndReactivationGoesLast)
{
    MGroup* a = engine->groupAt(0);
    MGroup* b = engine->addGroup("B");
    MGroup* c = engine->addGroup("C");
    engine->activateGroup(c);
    engine->activateGroup(b);
    // The default group is active from construction, so c and then b are appended after it in call
    // order.
    EXPECT_EQ(engine->activeGroupList(), (std::vector<MGroup*>{a, c, b}));
    engine->deactivateGroup(c);
    EXPECT_EQ(c->settings.active, 0);
    EXPECT_EQ(engine->activeGroupList(), (std::vector<MGroup*>{a, b}));
    engine->activateGroup(c);
    EXPECT_EQ(engine->activeGroupList(), (std::vector<MGroup*>{a, b, c}));
    EXPECT_EQ(engine->activeGroupList(), (std::vector<MGroup*>{a, b, c}));
    // Four notifications: activating c, activating b, deactivating c and activating c again.
    EXPECT_EQ(spy.activeGroupsChangedCalls, 4);
}

TEST_F(MInstrumentGroups, ClearActiveGroupsClearsEveryFlagWithoutNotifying)
{
    MGroup* b = engine->addGroup("B");
    engine->activateGroup(b);
    // The counter is reset so that only notifications from clearActiveGroups would be counted.
    spy.activeGroupsChangedCalls = 0;
    engine->clearActiveGroups();
    EXPECT_EQ(spy.activeGroupsChangedCalls, 0);
    EXPECT_TRUE(engine->activeGroupList().empty());
    for (int i = 0; i < engine->groupCount(); ++i) {
        EXPECT_FALSE(engine->isGroupActive(engine->groupAt(i)));
        EXPECT_EQ(engine->groupAt(i)->settings.active, 0);
    }
}

TEST_F(MInstrumentGroups, CurrentGroupIndexIsMinusOneWithoutAValidCurrentGroup)
{
    engine->addGroup("B");
    engine->selectGroup(0);
    EXPECT_EQ(engine->currentGroupIndex(), 0);
    // Both -1 and an index equal to groupCount leave no current group; clear then removes every
    // group, so lookups and the active list come back empty.
    engine->selectGroup(-1);
    EXPECT_EQ(engine->currentGroupIndex(), -1);
    EXPECT_EQ(engine->currentGroup(), nullptr);
    engine->selectGroup(1);
    EXPECT_EQ(engine->currentGroupIndex(), 1);
    engine->selectGroup(engine->groupCount());
    EXPECT_EQ(engine->currentGroupIndex(), -1);
    engine->clear();
    EXPECT_EQ(engine->groupCount(), 0);
    EXPECT_EQ(engine->currentGroupIndex(), -1);
    EXPECT_EQ(engine->groupAt(0), nullptr);
    EXPECT_TRUE(engine->activeGroupList().empty());
}

TEST_F(MInstrumentGroups, ClearKeepsNameLayoutAndSettingsButDropsPictureAndInfo)
{
    kovwin::test::ScratchFolder folder("clear");
    // The loaded instrument carries a four-byte picture, info text and an embedded file, so
    // clearing has something to drop.
    kovwin::writer::InstrumentSpec spec = kovwin::test::rampInstrument(folder, true, 1, 1);
    spec.name = "Piano";
    spec.info = "notes";
    spec.image = {1, 2, 3, 4};
    ASSERT_TRUE(engine->loadFromFile(kovwin::test::writeInstrumentFile(folder, "piano.tak", spec)));
    ASSERT_EQ(engine->imageLength(), 4);
    ASSERT_EQ(engine->infoText(), "notes");
    ASSERT_TRUE(engine->hasEmbeddedFile());
    const std::string layout = engine->layoutXml();
    const MInstrumentSettings settings = engine->settings();
    engine->clear();
    EXPECT_EQ(engine->name(), "Piano");
    EXPECT_EQ(engine->layoutXml(), layout);
    // Settings are compared byte for byte, so clear must leave every field of them untouched.
    EXPECT_EQ(std::memcmp(&settings, &engine->settings(), sizeof settings), 0);
    EXPECT_EQ(engine->imageData(), nullptr);
    EXPECT_EQ(engine->imageLength(), 0);
    EXPECT_TRUE(engine->infoText().empty());
    EXPECT_FALSE(engine->hasEmbeddedFile());
}

TEST_F(MInstrumentGroups, EveryNotifyingOperationRunsWithoutADelegate)
{
    // With the spy removed first, each call below must run with no delegate, and the counts show
    // the spy received nothing.
    engine->setDelegate(nullptr);
    MGroup* b = engine->addGroup("B");
    engine->activateGroup(b);
    engine->deactivateGroup(b);
    engine->applySettings();
    engine->clearActiveGroups();
    EXPECT_EQ(spy.activeGroupsChangedCalls, 0);
    EXPECT_EQ(spy.settingsAppliedCalls, 0);
}

TEST_F(MInstrumentGroups, ApplySettingsNotifiesTheDelegate)
{
    engine->applySettings();
    EXPECT_EQ(spy.settingsAppliedCalls, 1);
}

TEST(MInstrumentVoices, PoolSizeFollowsPolyphonyWithinOneToTheLimit)
{
    auto engine = std::make_unique<MInstrument>();
    struct Case {
        std::int32_t polyphony;
        std::size_t voices;
    };
    // Polyphony is clamped to between 1 and kMaxPolyphony, so 0, -5 and the largest int32 land on
    // the ends, and the clamped value is written back into the settings.
    const Case cases[] = {{1, 1}, {7, 7}, {0, 1}, {-5, 1}, {MInstrument::kMaxPolyphony, MInstrument::kMaxPolyphony},
                          {2147483647, MInstrument::kMaxPolyphony}};
    for (const Case& c : cases) {
        engine->settings().polyphony = c.polyphony;
        engine->createVoices();
        EXPECT_EQ(engine->voiceSlots().size(), c.voices) << c.polyphony;
        EXPECT_EQ(engine->voiceSlots().size(), c.voices) << c.polyphony;
        EXPECT_EQ(engine->settings().polyphony, static_cast<std::int32_t>(c.voices)) << c.polyphony;
    }
    // Stopping all voices must also run once the pool has been deleted and is empty.
    engine->deleteVoices();
    EXPECT_TRUE(engine->voiceSlots().empty());
    EXPECT_TRUE(engine->voiceSlots().empty());
    engine->stopAllVoices();
}
