// A project's state: what a save writes, what a restore brings, how a
// restored record is laid over its own instrument, and when a kept record
// ends.
#include "plugin/ProjectState.h"
#include "engine/control/ParameterTable.h"
#include "engine/instrument/MInstrument.h"
#include "plugin/CKovState.h"
#include "support/InstrumentFixtures.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace {

using kovwin::test::ScratchFolder;

const control::Field kVolume = control::instrumentReal(offsetof(MInstrumentSettings, volume));
const control::Field kTune = control::groupReal(offsetof(MGroupSettings, tune));

class ProjectStateTest : public testing::Test {
protected:
    ProjectStateTest()
        : two(kovwin::test::writeInstrumentFile(folder, "two.tak", kovwin::test::rampInstrument(folder, true, 2, 1)))
        , three(kovwin::test::writeInstrumentFile(folder, "three.tak", kovwin::test::rampInstrument(folder, true, 3, 1)))
    {
        settle(two);
    }

    // A load as the loader runs it: rebuild, then settle.
    UserModel::Settled settle(const std::string& path, bool editorReload = false)
    {
        EXPECT_TRUE(engine.loadFromFile(path));
        return project.settle(engine, juce::String::fromUTF8(path.c_str()), editorReload);
    }

    // A state for the three-group instrument: volume -12, group g tuned g,
    // group 2 the only active one; with a tail a save of the model would
    // not write, so that a kept record shows.
    juce::MemoryBlock stateOfThree(int currentGroup = 2) const
    {
        MInstrumentSettings settings = MInstrumentSettings::defaults();
        settings.volume = -12.0f;
        std::vector<MGroupSettings> records(3, MGroupSettings::defaults());
        for (int g = 0; g < 3; ++g) {
            records[static_cast<std::size_t>(g)].tune = static_cast<float>(g);
            records[static_cast<std::size_t>(g)].active = g == 2 ? 1 : 0;
        }
        juce::MemoryBlock state;
        CKovState::write(state, juce::String::fromUTF8(three.c_str()), settings, records, currentGroup);
        state.append("tail", 4);
        return state;
    }

    ProjectState::Restored restore(const juce::MemoryBlock& state)
    {
        return project.restore(state.getData(), static_cast<int>(state.getSize()));
    }

    juce::MemoryBlock save() const
    {
        juce::MemoryBlock state;
        project.save(state);
        return state;
    }

    UserModel::View view()
    {
        UserModel::View copy;
        userModel.read(copy);
        return copy;
    }

    ScratchFolder folder { "project-state" };
    std::string two;
    std::string three;
    MInstrument engine;
    UserModel userModel;
    ProjectState project { userModel };
};

} // namespace

// The restored record, with the writes made after it, is laid over its own
// instrument when that settles; the model is then that instrument's.
TEST_F(ProjectStateTest, ARestoredRecordIsLaidOverItsOwnInstrumentWithTheWritesMadeSince)
{
    const auto restored = restore(stateOfThree());
    EXPECT_EQ(restored.path.toStdString(), three);
    EXPECT_TRUE(restored.laysRecord);
    userModel.write(kTune, 1, control::bitsOf(7.0f));

    ASSERT_EQ(settle(three), UserModel::Settled::changed);
    EXPECT_EQ(engine.settings().volume, -12.0f);
    EXPECT_EQ(engine.groupAt(1)->settings.tune, 7.0f);
    EXPECT_EQ(engine.groupAt(2)->settings.tune, 2.0f);
    EXPECT_EQ(engine.activeGroupList(), std::vector<MGroup*> { engine.groupAt(2) });
    EXPECT_EQ(engine.currentGroupIndex(), 2);
    const auto model = view();
    EXPECT_EQ(model.settings.volume, -12.0f);
    EXPECT_EQ(model.groups[1].tune, 7.0f);

    // Laid once: the next settle of the same path takes the engine as it is.
    userModel.write(kVolume, -1, control::bitsOf(-3.0f));
    settle(three);
    EXPECT_EQ(engine.settings().volume, -3.0f);
}

// Another instrument's settle lays nothing of the record over it.
TEST_F(ProjectStateTest, AnotherInstrumentsSettleLaysNothing)
{
    restore(stateOfThree());
    settle(two);
    EXPECT_EQ(engine.settings().volume, 0.0f);
    EXPECT_EQ(view().groups.size(), 2u);
}

// A model with groups always has a current group once settled: a restored
// state's own when it names one of its groups, else the first.
TEST_F(ProjectStateTest, TheRestoredCurrentGroupOrElseTheFirst)
{
    const std::pair<int, int> cases[] = { { 2, 2 }, { -1, 0 }, { 3, 0 } }; // restored, current
    for (const auto& [restoredGroup, current] : cases) {
        restore(stateOfThree(restoredGroup));
        EXPECT_EQ(view().currentGroup, current) << restoredGroup;
        settle(three);
        EXPECT_EQ(engine.currentGroupIndex(), current) << restoredGroup;
        EXPECT_EQ(view().currentGroup, current) << restoredGroup;
    }
}

// A restored record is what a save returns, byte for byte, until the user
// chooses, the user changes the model, or a load other than the editor's
// reload settles it.
TEST_F(ProjectStateTest, AKeptRecordEndsWithAChoiceAnEditOrASettleButNotTheEditorsReload)
{
    const struct {
        const char* after;
        std::function<void()> action;
        bool kept;
    } cases[] = {
        { "nothing", [] {}, true },
        { "the editor's reload settles", [this] { settle(two, true); }, true },
        { "a panic", [this] { userModel.panic(); }, true },
        { "its own load settles", [this] { settle(three); }, false },
        { "another load settles", [this] { settle(two); }, false },
        { "a write", [this] { userModel.write(kVolume, -1, control::bitsOf(-1.0f)); }, false },
        { "a host's write on the audio thread", [this] { userModel.writeFromAudio(0, control::bitsOf(0.5f)); }, false },
        { "the editor's reload, then a write",
          [this] {
              settle(two, true);
              userModel.write(kVolume, -1, control::bitsOf(-1.0f));
          },
          false },
        { "a choice", [this] { project.choiceMade(); }, false },
    };
    const auto state = stateOfThree();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.after);
        project.choiceMade();
        settle(two);
        restore(state);
        c.action();
        EXPECT_EQ(save() == state, c.kept);
    }
}

// A saved model names its instrument's full path and holds what the user
// set, whatever the engine plays.
TEST_F(ProjectStateTest, ASaveWritesTheModelAndRestoresBackToIt)
{
    userModel.write(kTune, 1, control::bitsOf(4.0f));
    const auto state = save();
    const auto parts = CKovState::split(state.getData(), static_cast<int>(state.getSize()));
    EXPECT_EQ(parts.path.toStdString(), juce::File(two).getFullPathName().toStdString());
    const auto contents = CKovState::readWhole(parts.block);
    ASSERT_TRUE(contents.hasGroups);
    EXPECT_EQ(contents.groups[1].tune, 4.0f);

    userModel.write(kTune, 1, control::bitsOf(0.0f));
    restore(state);
    settle(two);
    EXPECT_EQ(engine.groupAt(1)->settings.tune, 4.0f);
}

// A blob without a path takes nothing.
TEST_F(ProjectStateTest, ABlobNamingNoInstrumentTakesNothing)
{
    const auto before = view();
    const char blob[] = { '\0', 1, 2, 3 };
    EXPECT_TRUE(project.restore(blob, sizeof blob).path.isEmpty());
    EXPECT_EQ(view().version, before.version);
}
