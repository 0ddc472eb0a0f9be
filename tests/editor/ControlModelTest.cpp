// The control model's rows: what a control value writes into the engine,
// what it reads back, its double-click value, and the group selection.
#include "editor/ControlModel.h"
#include "engine/instrument/MInstrument.h"
#include "support/InstrumentFixtures.h"
#include "support/MInstrumentTestPeer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace
{

using kovwin::test::ScratchFolder;

// An engine with four groups, A to D, group 0 current.
class ControlModel : public ::testing::Test
{
protected:
    // Writes a four-group instrument file into a scratch folder, names the groups A to D and loads
    // it. It then selects group 0, so every test starts with group 0 current.
    ControlModel()
    {
        auto spec = kovwin::test::rampInstrument(folder, true, 4, 1);
        const char* names[] = { "A", "B", "C", "D" };
        for (int i = 0; i < 4; ++i)
            spec.groups[static_cast<std::size_t>(i)].name = names[i];
        EXPECT_TRUE(engine.loadFromFile(kovwin::test::writeInstrumentFile(folder, "four.tak", spec)));
        engine.selectGroup(0);
    }

    // Maps group indexes to the engine's group pointers in the given order, for comparison with
    // parse results.
    juce::Array<MGroup*> groups(const std::vector<int>& indexes) const
    {
        juce::Array<MGroup*> result;
        for (int i : indexes)
            result.add(engine.groupAt(i));
        return result;
    }

    // folder is declared before engine, so it is built first and destroyed after the engine that
    // loaded a file from it.
    ScratchFolder folder { "control-model" };
    MInstrument engine;
};

TEST_F(ControlModel, InstrumentRowsConvertBothWays)
{
    struct Case
    {
        int id;
        double v;
        std::function<double(const MInstrumentSettings&)> field;
        double stored;
        double readBack;
    };
    // Each case writes a normalised v, then checks the stored field and the value read back.
    // Volume id 2 maps 0..1 onto -30..6 dB. lfoRate id 4 stores 20 * v + 0.02 and reads back
    // stored / 20, so a stored 3.0 reads as 0.15. Fixed velocity id 11 rounds down to whole steps:
    // 0.999 * 127 = 126.87 stores 126, which reads back as 126/127.
    const Case cases[] = {
        { 2, 1.0, [](const MInstrumentSettings& s) { return s.volume; }, 6.0, 1.0 },
        { 2, 0.0, [](const MInstrumentSettings& s) { return s.volume; }, -30.0, 0.0 },
        { 4, 0.0, [](const MInstrumentSettings& s) { return s.lfoRate; }, 0.02, 0.001 },
        { 4, 1.0, [](const MInstrumentSettings& s) { return s.lfoRate; }, 20.02, 1.001 },
        { 7, 0.5, [](const MInstrumentSettings& s) { return s.velocityFloorDb; }, -30.0, 0.5 },
        { 8, 0.5, [](const MInstrumentSettings& s) { return s.velocityCeilingDb; }, -15.0, 0.5 },
        { 11, 1.0, [](const MInstrumentSettings& s) { return s.fixedVelocity; }, 127.0, 1.0 },
        { 11, 0.999, [](const MInstrumentSettings& s) { return s.fixedVelocity; }, 126.0, 126.0 / 127.0 },
        { 11, 0.0, [](const MInstrumentSettings& s) { return s.fixedVelocity; }, 0.0, 0.0 },
        { 402, 0.7, [](const MInstrumentSettings& s) { return s.ampMix; }, 0.7, 0.7 },
    };
    for (const auto& c : cases)
    {
        // The group selection is empty because all these ids address instrument settings.
        EXPECT_TRUE(controls::setControlValue(engine, {}, c.id, c.v)) << c.id;
        EXPECT_NEAR(c.field(engine.settings()), c.stored, 1e-5) << c.id << " at " << c.v;
        EXPECT_NEAR(controls::getControlValue(engine, nullptr, c.id), c.readBack, 1e-5) << c.id;
    }
    engine.settings().lfoRate = 3.0f;
    EXPECT_NEAR(controls::getControlValue(engine, nullptr, 4), 0.15, 1e-6);
}

TEST_F(ControlModel, DoubleClickValues)
{
    // Volume's default 1 - 6/36 is the 0 dB point of its 36 dB span: (0 + 30) / 36. A value of -1
    // marks ids with no double-click value, such as 11, 250 and 403.
    const std::pair<int, double> cases[] = { { 2, 1.0 - 6.0 / 36.0 }, { 11, -1.0 }, { 402, 0.5 }, { 405, 0.25 },
                                             { 406, 0.3 },            { 9, 0.5 },   { 250, -1.0 }, { 403, -1.0 } };
    for (const auto& [id, expected] : cases)
        EXPECT_NEAR(controls::getDefaultControlValue(id), expected, 1e-9) << id;
    // A var holding an id that has no default also gives -1.
    EXPECT_EQ(controls::getDefaultControlValue(juce::var("-5")), -1.0);
}

TEST_F(ControlModel, PitchKnobBendsWithoutApplying)
{
    // Drains any MIDI queued while loading, so the test sees only what the following call adds.
    MInstrumentTestPeer::takeQueuedMidi(engine);
    // Pitch id 9 maps 0..1 onto a bend of -1..1, so 0.75 gives 2 * 0.75 - 1 = 0.5. The knob still
    // reads back 0.75.
    controls::setControlValue(engine, {}, 9, 0.75);
    EXPECT_FLOAT_EQ(engine.pitchBend(), 0.5f);
    EXPECT_NEAR(controls::getControlValue(engine, nullptr, 9), 0.75, 1e-6);
}

TEST_F(ControlModel, ControllerKnobQueuesAControllerAndStoresNothing)
{
    MInstrumentTestPeer::takeQueuedMidi(engine);
    MInstrumentSettings before;
    // A byte copy of the settings lets the test show that no field changed.
    std::memcpy(&before, &engine.settings(), sizeof before);
    // Id 250 returns false because nothing is stored. It queues exactly one controller event and
    // then reads back 0.
    EXPECT_FALSE(controls::setControlValue(engine, {}, 250, 0.5));
    const auto events = MInstrumentTestPeer::takeQueuedMidi(engine);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].status, 0xB0);
    EXPECT_EQ(events[0].data1, 50);
    EXPECT_EQ(events[0].data2, 64);
    EXPECT_EQ(std::memcmp(&before, &engine.settings(), sizeof before), 0);
    EXPECT_EQ(controls::getControlValue(engine, nullptr, 250), 0.0);
}

TEST_F(ControlModel, GroupSelectionReadsBitsOfADecimalNumber)
{
    // The text is read as a decimal number whose bit k selects group k: 5 is binary 101 (groups 0
    // and 2), and 12 is 1100 (groups 2 and 3). Spaces are skipped, so "1 2" reads as 12. A number
    // with no bit inside the four groups falls back to group 0. A minus sign has no effect, and
    // values wrap modulo 2^64, so 2^64 + 5 reads as 5.
    const std::pair<const char*, std::vector<int>> cases[] = {
        { "5", { 0, 2 } },   { "12", { 2, 3 } }, { "1 2", { 2, 3 } },
        { "", { 0 } },       { "0", { 0 } },     { "16", { 0 } }, // bit 4 lies past the four groups
        { "-5", { 0, 2 } },  { "18446744073709551621", { 0, 2 } }, // 2^64 + 5
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(controls::parseGroupSelection(engine, text), groups(expected)) << text;
}

TEST_F(ControlModel, GroupKnobWritesEverySelectedGroupAndReadsTheFirst)
{
    // Selection 3 covers groups 0 and 1. Writing 0.25 to id 101 stores an attackScale of 0.5 in
    // both, and group 2 is left alone. A read uses the first selected group; with no group, id 101
    // reads 0.
    const auto selection = controls::parseGroupSelection(engine, "3");
    EXPECT_TRUE(controls::setControlValue(engine, selection, 101, 0.25));
    EXPECT_FLOAT_EQ(engine.groupAt(0)->settings.attackScale, 0.5f);
    EXPECT_FLOAT_EQ(engine.groupAt(1)->settings.attackScale, 0.5f);
    EXPECT_NE(engine.groupAt(2)->settings.attackScale, 0.5f);
    EXPECT_NEAR(controls::getControlValue(engine, selection.getFirst(), 101), 0.25, 1e-6);
    EXPECT_EQ(controls::getControlValue(engine, nullptr, 101), 0.0);
}

TEST_F(ControlModel, CombosWriteTheIndexAndCapTheOutput)
{
    // Output index 20 is capped at 15 when stored.
    EXPECT_TRUE(controls::setComboIndex(engine, groups({ 1 }), 102, 20));
    EXPECT_EQ(engine.groupAt(1)->settings.output, 15);
    EXPECT_TRUE(controls::setComboIndex(engine, {}, 7, 2));
    EXPECT_EQ(engine.settings().filterType, 2);
    int index = -1;
    EXPECT_TRUE(controls::getComboIndex(engine, nullptr, 7, index));
    EXPECT_EQ(index, 2);
    // Reading the group combo 102 with no group fails, and writing id 8 fails because it is not a
    // combo.
    EXPECT_FALSE(controls::getComboIndex(engine, nullptr, 102, index));
    EXPECT_FALSE(controls::setComboIndex(engine, {}, 8, 1));
}

TEST_F(ControlModel, SelectGroupLeavesItTheOnlyActiveAndCurrentGroup)
{
    // Group 2 becomes current and the only active group. The out-of-range index 4 leaves the
    // current group at 2.
    controls::selectGroup(engine, 2);
    EXPECT_EQ(engine.currentGroupIndex(), 2);
    EXPECT_EQ(engine.activeGroupList(), std::vector<MGroup*> { engine.groupAt(2) });
    controls::selectGroup(engine, 4);
    EXPECT_EQ(engine.currentGroupIndex(), 2);

    engine.activateGroup(engine.groupAt(0));
    juce::String text;
    // Label id 3 lists the active groups' names, each followed by a space, here A and C. Label id
    // 2 gives the current group's name.
    ASSERT_TRUE(controls::getLabelText(engine, 3, text));
    EXPECT_EQ(text, "A C ");
    ASSERT_TRUE(controls::getLabelText(engine, 2, text));
    EXPECT_EQ(text, "C");
}

} // namespace
