// The one way into the engine for the user's changes: coalescing, order,
// writes made during a load, restores, and writers racing loads and renders.
#include "engine/control/UserModel.h"
#include "engine/control/ParameterTable.h"
#include "engine/instrument/MInstrument.h"
#include "platform/RealtimeThread.h"
#include "support/AllocationCounter.h"
#include "support/InstrumentFixtures.h"
#include "support/UserModelTestPeer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

using namespace kovwin;

namespace {

const control::Field kVolume = control::instrumentReal(offsetof(MInstrumentSettings, volume));
const control::Field kPan = control::instrumentReal(offsetof(MInstrumentSettings, pan));
const control::Field kTune = control::groupReal(offsetof(MGroupSettings, tune));

// A host parameter's index, the audio slots' key: by its ID and group.
int hostIndex(int id, int group = -1)
{
    for (int i = 0; i < control::hostParameterCount(); ++i) {
        const auto parameter = control::hostParameter(i);
        if (parameter.row->id == id && parameter.group == group)
            return i;
    }
    return -1;
}
const int kGainParameter = hostIndex(2);
const int kPanParameter = hostIndex(3);
const int kGroup2TuneParameter = hostIndex(107, 1);

std::shared_ptr<const std::string> pathOf(const std::string& path)
{
    return std::make_shared<const std::string>(path);
}

class UserModelTest : public testing::Test {
protected:
    UserModelTest()
        : folder("user-model")
        , twoGroups(test::writeInstrumentFile(folder, "two.tak", test::rampInstrument(folder, true, 2, 1)))
        , threeGroups(test::writeInstrumentFile(folder, "three.tak", test::rampInstrument(folder, true, 3, 1)))
    {
        load(twoGroups);
    }

    // A load as the processor runs it: rebuild, then settle the model.
    bool load(const std::string& path)
    {
        if (!engine.loadFromFile(path))
            return false;
        return userModel.settleAfterRebuild(engine, pathOf(path), nullptr) != UserModel::Settled::waiting;
    }

    UserModel::View view()
    {
        UserModel::View copy;
        userModel.read(copy);
        return copy;
    }

    test::ScratchFolder folder;
    std::string twoGroups;
    std::string threeGroups;
    MInstrument engine;
    UserModel userModel;
};

} // namespace

TEST_F(UserModelTest, OneEntryPerFieldTheLatestValueWinsAndTheModelShowsItAtOnce)
{
    userModel.write(kVolume, 0, control::bitsOf(-10.0f));
    userModel.write(kPan, 0, control::bitsOf(0.5f));
    userModel.write(kVolume, 0, control::bitsOf(-5.0f));
    userModel.write(kTune, 1, control::bitsOf(3.0f));
    EXPECT_FALSE(userModel.write(kTune, 2, control::bitsOf(3.0f))); // no such group
    EXPECT_EQ(UserModelTestPeer::pendingCount(userModel), 3);
    EXPECT_EQ(view().settings.volume, -5.0f);
    EXPECT_NE(engine.settings().volume, -5.0f); // not before a drain

    {
        test::ScopedAllocationCounter counter;
        ASSERT_TRUE(userModel.drainInto(engine));
        EXPECT_EQ(counter.allocations(), 0u);
    }
    EXPECT_EQ(UserModelTestPeer::pendingCount(userModel), 0);
    EXPECT_EQ(engine.settings().volume, -5.0f);
    EXPECT_EQ(engine.settings().pan, 0.5f);
    EXPECT_EQ(engine.groupAt(1)->settings.tune, 3.0f);
}

// A group's zones take its new envelope scales in the block that brings
// them, however many of its fields changed.
TEST_F(UserModelTest, GroupFieldsReachTheGroupsZonesInTheSameDrain)
{
    const MZone& zone = *engine.groupAt(1)->zones.at(0);
    const float sustain = zone.sustainGain();
    userModel.write(control::groupReal(offsetof(MGroupSettings, sustainScale)), 1, control::bitsOf(0.5f));
    userModel.write(kTune, 1, control::bitsOf(1.0f));
    ASSERT_TRUE(userModel.drainInto(engine));
    EXPECT_LT(zone.sustainGain(), sustain);
}

// Commands and field writes reach the engine in the order the user made
// them: an activation before a selection is cleared by it, one after it stays.
TEST_F(UserModelTest, CommandsAndWritesKeepTheirOrder)
{
    userModel.setGroupActive(0, true);
    userModel.selectGroup(1);
    userModel.drainInto(engine);
    EXPECT_EQ(engine.activeGroupList(), std::vector<MGroup*> { engine.groupAt(1) });
    EXPECT_EQ(engine.currentGroupIndex(), 1);

    userModel.selectGroup(0);
    userModel.setGroupActive(1, true);
    userModel.drainInto(engine);
    EXPECT_EQ(engine.activeGroupList(), (std::vector<MGroup*> { engine.groupAt(0), engine.groupAt(1) }));
    EXPECT_EQ(engine.currentGroupIndex(), 0);
    const auto model = view();
    EXPECT_EQ(model.groups[0].active, 1);
    EXPECT_EQ(model.groups[1].active, 1);
    EXPECT_EQ(model.currentGroup, 0);
}

TEST_F(UserModelTest, WritesMadeDuringALoadApplyToTheNewInstrumentAfterIt)
{
    userModel.write(kVolume, 0, control::bitsOf(-20.0f));
    userModel.write(kTune, 1, control::bitsOf(-4.0f));
    // The rebuild replaces groups: nothing is written into them meanwhile.
    ASSERT_TRUE(engine.loadFromFile(threeGroups));
    EXPECT_EQ(engine.settings().volume, 0.0f);
    EXPECT_EQ(engine.groupAt(1)->settings.tune, 0.0f);
    userModel.write(kVolume, 0, control::bitsOf(-21.0f));
    ASSERT_EQ(userModel.settleAfterRebuild(engine, pathOf(threeGroups), nullptr), UserModel::Settled::changed);

    EXPECT_EQ(engine.settings().volume, -21.0f);
    EXPECT_EQ(engine.groupAt(1)->settings.tune, -4.0f);
    EXPECT_EQ(UserModelTestPeer::pendingCount(userModel), 0);
    // The model is the new instrument's with the writes: three groups.
    const auto model = view();
    ASSERT_EQ(model.groups.size(), 3u);
    EXPECT_EQ(model.settings.volume, -21.0f);
    EXPECT_EQ(model.groups[1].tune, -4.0f);
    EXPECT_TRUE(userModel.write(kTune, 2, control::bitsOf(1.0f)));
}

// A restore shows at once in the model, writes nothing into the instrument
// playing now, and is laid over its own instrument when that loads; a load
// of another path that ends after it leaves the model to it.
TEST_F(UserModelTest, ARestoreIsTheModelAtOnceAndIsLaidOverItsOwnInstrument)
{
    MInstrumentSettings saved = engine.settings();
    saved.volume = -12.0f;
    std::vector<MGroupSettings> records(3);
    for (int g = 0; g < 3; ++g) {
        records[static_cast<std::size_t>(g)] = MGroupSettings::defaults();
        records[static_cast<std::size_t>(g)].tune = static_cast<float>(g);
    }
    records[2].active = 1;
    userModel.write(kPan, 0, control::bitsOf(0.75f)); // superseded by the state
    userModel.restore(pathOf(threeGroups), saved, records.data(), 3, 2);

    auto model = view();
    EXPECT_EQ(model.settings.volume, -12.0f);
    ASSERT_EQ(model.groups.size(), 3u);
    EXPECT_EQ(*model.path, threeGroups);
    userModel.drainInto(engine);
    EXPECT_EQ(engine.settings().volume, 0.0f);
    EXPECT_NE(engine.settings().pan, 0.75f);

    // A write after the restore, then the state's own load.
    userModel.write(kTune, 1, control::bitsOf(7.0f));
    ASSERT_TRUE(load(threeGroups));
    EXPECT_EQ(engine.settings().volume, -12.0f);
    EXPECT_EQ(engine.groupAt(1)->settings.tune, 7.0f);
    EXPECT_EQ(engine.groupAt(2)->settings.tune, 2.0f);
    EXPECT_EQ(engine.activeGroupList(), std::vector<MGroup*> { engine.groupAt(2) });
    EXPECT_EQ(engine.currentGroupIndex(), 2);
    model = view();
    EXPECT_EQ(model.settings.volume, -12.0f);
    EXPECT_EQ(model.groups[1].tune, 7.0f);
}

// A model with groups always has a current group once settled: a restored
// state's own when it names one of its groups, else the first; a load whose
// engine has none (a writer cleared it) makes the first current too.
TEST_F(UserModelTest, ASettledModelWithGroupsHasACurrentGroup)
{
    const std::vector<MGroupSettings> records(3, MGroupSettings::defaults());
    const std::pair<int, int> cases[] = { { 2, 2 }, { -1, 0 }, { 3, 0 } }; // restored, current
    for (const auto& [restored, current] : cases) {
        userModel.restore(pathOf(threeGroups), engine.settings(), records.data(), 3, restored);
        EXPECT_EQ(view().currentGroup, current) << restored;
        ASSERT_TRUE(load(threeGroups));
        EXPECT_EQ(engine.currentGroupIndex(), current) << restored;
        EXPECT_EQ(view().currentGroup, current) << restored;
    }

    UserModelTestPeer::clearCurrentGroup(userModel);
    ASSERT_TRUE(load(twoGroups));
    EXPECT_EQ(engine.currentGroupIndex(), 0);
    EXPECT_EQ(view().currentGroup, 0);
}

// The engine's live active groups, published by the render, show in every
// read beside the model (which keeps the user's flags for saves). Restores of
// another group count, racing the render's publication and a reader, leave
// the published flags in place; only the next load resizes them.
TEST_F(UserModelTest, TheLiveActiveGroupsShowInReadsAndARestoreLeavesThem)
{
    const auto userFlags = [this] {
        std::vector<std::uint8_t> flags;
        for (const auto& group : view().groups)
            flags.push_back(static_cast<std::uint8_t>(group.active));
        return flags;
    };
    const auto saved = userFlags();
    EXPECT_EQ(view().liveActive, saved); // the load's own set

    // A key switch moves the engine to the second group alone.
    engine.clearActiveGroups();
    engine.activateGroup(engine.groupAt(1));
    {
        test::ScopedAllocationCounter counter;
        userModel.liveGroups().publish(engine);
        EXPECT_EQ(counter.allocations(), 0u);
    }
    EXPECT_EQ(view().liveActive, (std::vector<std::uint8_t> { 0, 1 }));
    EXPECT_EQ(userFlags(), saved);

    std::vector<MGroupSettings> records(3, MGroupSettings::defaults());
    std::atomic<bool> running { true };
    std::thread restorer([&] {
        for (int i = 0; running; ++i)
            userModel.restore(pathOf(i % 2 == 0 ? threeGroups : twoGroups), engine.settings(), records.data(),
                          i % 2 == 0 ? 3 : 2, 0);
    });
    std::thread reader([&] {
        UserModel::View copy;
        while (running) {
            userModel.read(copy);
            ASSERT_EQ(copy.liveActive.size(), 2u);
        }
    });
    for (int i = 0; i < 2000; ++i) {
        engine.clearActiveGroups();
        engine.activateGroup(engine.groupAt(i % 2));
        userModel.liveGroups().publish(engine);
    }
    running = false;
    restorer.join();
    reader.join();
    userModel.restore(pathOf(threeGroups), engine.settings(), records.data(), 3, 0);
    auto model = view();
    EXPECT_EQ(model.groups.size(), 3u);
    EXPECT_EQ(model.liveActive, (std::vector<std::uint8_t> { 0, 1 }));

    ASSERT_TRUE(load(threeGroups));
    model = view();
    ASSERT_EQ(model.liveActive.size(), 3u);
    for (int g = 0; g < 3; ++g)
        EXPECT_EQ(model.liveActive[static_cast<std::size_t>(g)] != 0, engine.isGroupActive(engine.groupAt(g)));
}

// Writers on two threads hammer the model while loads replace the
// instrument and a render thread writes a host parameter and drains before
// each block; a lock stands for the host's suspension of processing during a
// rebuild. Under ThreadSanitizer this checks that no write reaches the engine
// outside the drain and the settle. A write made while the last load runs
// wins, in the model and the engine, and so does the render's last write
// after it.
TEST_F(UserModelTest, WritersRacingLoadsAndRendersLoseNothing)
{
    struct WriteDuringLoad : test::LoadSpy {
        UserModel* userModel = nullptr;
        float value = 0.0f;
        bool loadProgress(float, const std::string&, const std::string&) override
        {
            if (userModel != nullptr)
                userModel->write(kVolume, 0, control::bitsOf(value));
            return true;
        }
    } duringLoad;
    engine.setDelegate(&duringLoad);

    std::mutex processing;
    std::atomic<bool> running { true };
    std::atomic<bool> rendering { true };
    std::atomic<int> blocks { 0 };
    float lastPan = 0.0f;
    std::thread render([&] {
        const platform::RealtimeThreadScope realtime;
        for (int i = 0; rendering; ++i) {
            lastPan = static_cast<float>(i % 97 + 1) * 0.01f;
            userModel.writeFromAudio(kPanParameter, control::bitsOf(lastPan));
            std::lock_guard<std::mutex> hold(processing);
            userModel.drainInto(engine);
            userModel.liveGroups().publish(engine);
            ++blocks;
        }
    });
    std::thread groupWriter([&] {
        for (int i = 0; running; ++i) {
            userModel.write(kTune, i % 3, control::bitsOf(static_cast<float>(i % 12)));
            userModel.selectGroup(i % 2);
            userModel.panic();
        }
    });
    std::thread volumeWriter([&] {
        for (int i = 0; running; ++i)
            userModel.write(kVolume, 0, control::bitsOf(-static_cast<float>(i % 60)));
    });
    constexpr int kRounds = 12;
    for (int round = 0; round < kRounds; ++round) {
        std::lock_guard<std::mutex> hold(processing);
        if (round == kRounds - 1) {
            running = false;
            volumeWriter.join();
            duringLoad.userModel = &userModel;
            duringLoad.value = -33.0f;
        }
        ASSERT_TRUE(load(round % 2 == 0 ? threeGroups : twoGroups));
    }
    groupWriter.join();
    // The render's last write comes in a whole block after the last load.
    const int blocksAfterLoads = blocks.load();
    while (blocks.load() < blocksAfterLoads + 2)
        std::this_thread::yield();
    rendering = false;
    render.join();
    engine.setDelegate(nullptr);
    userModel.drainInto(engine);
    EXPECT_EQ(engine.settings().volume, -33.0f);
    EXPECT_EQ(view().settings.volume, -33.0f);
    EXPECT_EQ(engine.settings().pan, lastPan);
    EXPECT_EQ(view().settings.pan, lastPan);
}

// The loader holds the model across a settle; a host parameter the audio
// thread writes meanwhile neither waits nor is lost: it reaches the engine
// at the next drain.
TEST_F(UserModelTest, AnAudioWriteWhileTheLoaderHoldsTheModelReachesTheEngineAtTheNextDrain)
{
    struct DuringSettle : test::LoadSpy {
        std::function<void()> action;
        void settingsApplied() override
        {
            if (action)
                std::exchange(action, nullptr)();
        }
    } spy;
    engine.setDelegate(&spy);
    const auto onAudioThread = [](const std::function<void()>& block) {
        std::thread audio([&] {
            const platform::RealtimeThreadScope realtime;
            block();
        });
        audio.join();
    };
    userModel.write(kPan, -1, control::bitsOf(0.25f)); // the settle applies settings: the spy runs under the lock
    ASSERT_TRUE(engine.loadFromFile(threeGroups));
    bool drainedDuringSettle = true;
    spy.action = [&] {
        onAudioThread([&] {
            userModel.writeFromAudio(kGainParameter, control::bitsOf(-17.0f));
            drainedDuringSettle = userModel.drainInto(engine);
        });
    };
    ASSERT_NE(userModel.settleAfterRebuild(engine, pathOf(threeGroups), nullptr), UserModel::Settled::waiting);
    engine.setDelegate(nullptr);
    EXPECT_FALSE(drainedDuringSettle);
    EXPECT_EQ(engine.settings().pan, 0.25f);
    EXPECT_NE(engine.settings().volume, -17.0f);

    bool drained = false;
    onAudioThread([&] { drained = userModel.drainInto(engine); });
    EXPECT_TRUE(drained);
    EXPECT_EQ(engine.settings().volume, -17.0f);
    EXPECT_EQ(view().settings.volume, -17.0f);
}

// Of an audio write and a locked write (the editor) of the same field, the
// later one wins, in the model and in the engine.
TEST_F(UserModelTest, TheLaterOfAnAudioWriteAndALockedWriteOfTheSameFieldWins)
{
    const struct {
        const char* order;
        bool audioFirst;
        float expected;
    } cases[] = {
        { "audio, then locked", true, -5.0f },
        { "locked, then audio", false, -10.0f },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order);
        const auto audio = [&] { userModel.writeFromAudio(kGainParameter, control::bitsOf(-10.0f)); };
        const auto locked = [&] { userModel.write(kVolume, -1, control::bitsOf(-5.0f)); };
        if (c.audioFirst) {
            audio();
            locked();
        } else {
            locked();
            audio();
        }
        EXPECT_EQ(view().settings.volume, c.expected);
        ASSERT_TRUE(userModel.drainInto(engine));
        EXPECT_EQ(engine.settings().volume, c.expected);
        EXPECT_EQ(UserModelTestPeer::pendingCount(userModel), 0);
    }
}

// A save reads the model: it holds what the audio thread wrote even while
// no block runs to take it.
TEST_F(UserModelTest, AReadSeesAudioWritesWithoutARender)
{
    const std::uint64_t before = userModel.version();
    userModel.writeFromAudio(kGainParameter, control::bitsOf(-8.0f));
    userModel.writeFromAudio(kGroup2TuneParameter, control::bitsOf(5.0f));
    EXPECT_GT(userModel.version(), before);
    const auto model = view();
    EXPECT_EQ(model.settings.volume, -8.0f);
    EXPECT_EQ(model.groups[1].tune, 5.0f);
    EXPECT_EQ(UserModelTestPeer::pendingCount(userModel), 2);
}

// A restore supersedes the audio writes made before it, as it does the
// locked ones; those after it stay.
TEST_F(UserModelTest, ARestoreDropsTheAudioWritesMadeBeforeIt)
{
    const MInstrumentSettings saved = engine.settings();
    userModel.writeFromAudio(kPanParameter, control::bitsOf(0.5f));
    userModel.restore(pathOf(twoGroups), saved, nullptr, 0, -1);
    userModel.writeFromAudio(kGainParameter, control::bitsOf(-3.0f));
    const auto model = view();
    EXPECT_EQ(model.settings.pan, saved.pan);
    EXPECT_EQ(model.settings.volume, -3.0f);
    ASSERT_TRUE(userModel.drainInto(engine));
    EXPECT_EQ(engine.settings().pan, saved.pan);
    EXPECT_EQ(engine.settings().volume, -3.0f);
}

// An audio write made while a load runs (the wrapper applies a block's
// parameter changes even while processing is suspended) is kept for the new
// instrument, also when the render gave it to the old one meanwhile.
TEST_F(UserModelTest, AudioWritesMadeDuringALoadApplyToTheNewInstrumentAfterIt)
{
    userModel.beginLoad();
    userModel.writeFromAudio(kGainParameter, control::bitsOf(-21.0f));
    userModel.writeFromAudio(kGroup2TuneParameter, control::bitsOf(-4.0f));
    ASSERT_TRUE(userModel.drainInto(engine));
    EXPECT_EQ(engine.settings().volume, -21.0f);
    ASSERT_TRUE(engine.loadFromFile(threeGroups));
    ASSERT_EQ(userModel.settleAfterRebuild(engine, pathOf(threeGroups), nullptr), UserModel::Settled::changed);
    EXPECT_EQ(engine.settings().volume, -21.0f);
    EXPECT_EQ(engine.groupAt(1)->settings.tune, -4.0f);
}
