// The control model's rows: what a control value writes into the engine,
// what it reads back, its double-click value, and the group selection.
#include "plugin/editor/ControlModel.h"
#include "editor/LayoutComboItems.h"
#include "engine/control/PanelControls.h"
#include "engine/instrument/MInstrument.h"
#include "support/InstrumentFixtures.h"
#include "support/UserModelTestPeer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace
{

using kovwin::test::ScratchFolder;

// An engine with four groups, A to D, group 0 current, and the user model
// taken from it as a load leaves it.
class ControlModel : public ::testing::Test
{
protected:
    ControlModel()
    {
        // The spec is asked for with four groups, and the loop names them A to D so the label
        // tests further down can expect text such as "A C " and "C".
        auto spec = kovwin::test::rampInstrument(folder, true, 4, 1);
        const char* names[] = { "A", "B", "C", "D" };
        for (int i = 0; i < 4; ++i)
            spec.groups[static_cast<std::size_t>(i)].name = names[i];
        // The engine loads the written file itself. The tests then change it only through the user
        // model and drained().
        EXPECT_TRUE(engine.loadFromFile(kovwin::test::writeInstrumentFile(folder, "four.tak", spec)));
        engine.selectGroup(0);
        // The model is settled from the loaded engine and its names. Each test therefore starts
        // with model and engine agreeing and with no writes pending.
        userModel.settleAfterRebuild(engine, nullptr, UserModel::namesOf(engine));
    }

    // The model as the editor reads it.
    const UserModel::View& model()
    {
        // Each call reads the model again into the one shared view, so a reference taken earlier
        // also shows the newest state.
        userModel.read(view);
        return view;
    }

    // The engine after the render took the model's writes.
    const MInstrument& drained()
    {
        // Control writes only queue in the user model. Engine fields change only when this drain
        // hands them over, as a render would.
        userModel.drainInto(engine);
        return engine;
    }

    ScratchFolder folder { "control-model" };
    MInstrument engine;
    UserModel userModel;
    UserModel::View view;
};

// Each case gives a control ID, a knob value from 0 to 1, the field it stores into, the stored
// number and what the knob reads back. Volume (ID 2) spans 36 dB: 1.0 stores 6 and 0.0 stores -30.
// The fixed velocity (ID 11) truncates: 0.999 × 127 = 126.87 stores 126, which reads back as
// 126/127. The LFO rate (ID 4) stores v × 20 + 0.02. Its read divides by 20 without taking off the
// 0.02, so 0.02 reads 0.001.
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
        // Instrument rows take an empty group selection. On the read side, -1 stands for no group.
        EXPECT_TRUE(control::setControlValue(userModel, {}, c.id, c.v)) << c.id;
        // The model shows the stored value at once, before any drain. The next line checks that
        // the engine gets the same number.
        EXPECT_NEAR(c.field(model().settings), c.stored, 1e-5) << c.id << " at " << c.v;
        EXPECT_NEAR(c.field(drained().settings()), c.stored, 1e-5) << c.id << " at " << c.v;
        EXPECT_NEAR(control::getControlValue(model(), -1, c.id), c.readBack, 1e-5) << c.id;
    }
    // The raw float bits of 3.0 go straight into the lfoRate slot, so no conversion runs. The knob
    // then reads 3 / 20 = 0.15, which confirms the read divides by 20.
    userModel.write(control::instrumentReal(offsetof(MInstrumentSettings, lfoRate)), -1, control::bitsOf(3.0f));
    EXPECT_NEAR(control::getControlValue(model(), -1, 4), 0.15, 1e-6);
}

TEST_F(ControlModel, DoubleClickValues)
{
    // -1 means the control has no double-click value. Volume's 1 - 6/36 is the knob position for 0
    // dB on its -30 to 6 span: (0 + 30) / 36.
    const std::pair<int, double> cases[] = { { 2, 1.0 - 6.0 / 36.0 }, { 11, -1.0 }, { 402, 0.5 }, { 405, 0.25 },
                                             { 406, 0.3 },            { 9, 0.5 },   { 250, -1.0 }, { 403, -1.0 } };
    for (const auto& [id, expected] : cases)
        EXPECT_NEAR(control::getDefaultControlValue(id), expected, 1e-9) << id;
    // An ID given as text that names no row also yields -1.
    EXPECT_EQ(control::getDefaultControlValue(juce::var("-5")), -1.0);
}

TEST_F(ControlModel, PitchKnobBendsWithoutApplying)
{
    // The pitch knob moves the engine's pitch bend, mapping 0..1 onto -1..1, so 0.75 bends by 0.5.
    // The model still reports the knob's own 0.75.
    control::setControlValue(userModel, {}, 9, 0.75);
    EXPECT_FLOAT_EQ(drained().pitchBend(), 0.5f);
    EXPECT_NEAR(control::getControlValue(model(), -1, 9), 0.75, 1e-6);
}

TEST_F(ControlModel, ControllerKnobIsAControllerAndStoresNothing)
{
    MInstrumentSettings before;
    // The settings are copied byte for byte, so the compare below catches a change to any field.
    std::memcpy(&before, &model().settings, sizeof before);
    int controller = -1;
    int value = -1;
    // ID 250 is a controller knob: at 0.5 it gives controller 50 with value 64. ID 400 is not a
    // controller.
    EXPECT_TRUE(control::controllerOf(250, 0.5, controller, value));
    EXPECT_EQ(controller, 50);
    EXPECT_EQ(value, 64);
    EXPECT_FALSE(control::controllerOf(400, 0.5, controller, value));
    // A controller knob stores nothing, so setting it returns false and reads back as 0.
    EXPECT_FALSE(control::setControlValue(userModel, {}, 250, 0.5));
    EXPECT_EQ(std::memcmp(&before, &model().settings, sizeof before), 0);
    EXPECT_EQ(control::getControlValue(model(), -1, 250), 0.0);
}

TEST_F(ControlModel, GroupSelectionReadsBitsOfADecimalNumber)
{
    // The text is read as a decimal number whose set bits pick groups: "5" is binary 101, giving
    // groups 0 and 2, and "12" is 1100, giving 2 and 3. Spaces are skipped, so "1 2" reads as 12.
    // The sign is dropped. A number past 2^64 wraps, so 2^64 + 5 acts as 5. No usable bit falls
    // back to group 0.
    const std::pair<const char*, std::vector<int>> cases[] = {
        { "5", { 0, 2 } },   { "12", { 2, 3 } }, { "1 2", { 2, 3 } },
        { "", { 0 } },       { "0", { 0 } },     { "16", { 0 } }, // bit 4 lies past the four groups
        { "-5", { 0, 2 } },  { "18446744073709551621", { 0, 2 } }, // 2^64 + 5
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(control::parseGroupSelection(model(), text), juce::Array<int>(expected.data(), static_cast<int>(expected.size()))) << text;
}

TEST_F(ControlModel, GroupKnobWritesEverySelectedGroupAndReadsTheFirst)
{
    // "3" is binary 11, so groups 0 and 1 are selected.
    const auto selection = control::parseGroupSelection(model(), "3");
    EXPECT_TRUE(control::setControlValue(userModel, selection, 101, 0.25));
    // A group knob at 0.25 stores attackScale 0.5 in every selected group, and group 2 keeps its
    // own value. The next line reads the engine without draining again, since this drain already
    // took the writes.
    EXPECT_FLOAT_EQ(drained().groupAt(0)->settings.attackScale, 0.5f);
    EXPECT_FLOAT_EQ(engine.groupAt(1)->settings.attackScale, 0.5f);
    EXPECT_NE(engine.groupAt(2)->settings.attackScale, 0.5f);
    EXPECT_NEAR(control::getControlValue(model(), selection.getFirst(), 101), 0.25, 1e-6);
    // A group row read without a group gives 0.
    EXPECT_EQ(control::getControlValue(model(), -1, 101), 0.0);
}

TEST_F(ControlModel, CombosWriteTheIndexAndCapTheOutput)
{
    // Index 20 is past the output combo's limit, so the group stores 15.
    EXPECT_TRUE(control::setComboIndex(userModel, { 1 }, 102, 20));
    EXPECT_EQ(drained().groupAt(1)->settings.output, 15);
    EXPECT_TRUE(control::setComboIndex(userModel, {}, 7, 2));
    EXPECT_EQ(drained().settings().filterType, 2);
    int index = -1;
    EXPECT_TRUE(control::getComboIndex(model(), -1, 7, index));
    EXPECT_EQ(index, 2);
    // A group combo asked without a group fails. ID 8 has no combo row, so setting it fails.
    EXPECT_FALSE(control::getComboIndex(model(), -1, 102, index));
    EXPECT_FALSE(control::setComboIndex(userModel, {}, 8, 1));
}

// A layout's combo box lists items exactly where its ID has a field, and
// the output combo's cap is its last item.
TEST(ControlModelCombos, EveryListedComboHasAFieldAndNoOther)
{
    // Every ID from -1 to 1000 is checked, so a combo row without listed items, or listed items
    // without a row, fails here.
    for (int id = -1; id <= 1000; ++id)
        EXPECT_EQ(layout::comboItemsFor(id).isEmpty(), control::findComboRow(id) == nullptr) << id;
    EXPECT_EQ(control::findComboRow(102)->limit, layout::comboItemsFor(102).size() - 1);
}

// Switch buttons: the effects' (the cabinet's too, which has no host
// parameter) write the instrument's flag, a group's flags every selected
// group's; other IDs are no switch.
TEST_F(ControlModel, SwitchesWriteTheirFlagAndShowIt)
{
    struct Case
    {
        int id;
        juce::Array<int> groups;
        std::function<std::int32_t(const MInstrument&)> flag;
    };
    const Case cases[] = {
        { 200, {}, [](const MInstrument& e) { return e.settings().ampEnabled; } },
        { 204, {}, [](const MInstrument& e) { return e.settings().cabinetEnabled; } },
        { 101, { 1, 3 },
          [](const MInstrument& e) { return e.groupAt(1)->settings.muted + e.groupAt(3)->settings.muted; } },
    };
    for (const auto& c : cases)
    {
        for (const bool on : { true, false })
        {
            EXPECT_TRUE(control::setSwitch(userModel, c.groups, c.id, on)) << c.id;
            // Instrument switches set one flag. The group case adds the muted flags of groups 1
            // and 3, so "on" must give 2 there, and "off" 0.
            EXPECT_EQ(c.flag(drained()), on ? std::max(1, c.groups.size()) : 0) << c.id;
            // The state starts opposite to the expected one, so only a real read can pass.
            bool shown = !on;
            ASSERT_TRUE(control::getToggleState(model(), c.groups.isEmpty() ? -1 : c.groups[0], c.id, shown)) << c.id;
            EXPECT_EQ(shown, on) << c.id;
        }
    }
    bool state = false;
    for (const int notASwitch : { 205, 9, 2 })
    {
        EXPECT_FALSE(control::setSwitch(userModel, { 0 }, notASwitch, true)) << notASwitch;
        EXPECT_FALSE(control::getToggleState(model(), 0, notASwitch, state)) << notASwitch;
    }
    // Refused switches queued nothing, and each drain above emptied the queue.
    EXPECT_EQ(UserModelTestPeer::pendingCount(userModel), 0);
}

// Glide time and filter cutoff turn towards small values, as their host
// parameters do; other knobs turn evenly.
TEST_F(ControlModel, KnobsTurnWithTheirRowsSkew)
{
    const std::pair<int, double> cases[] = { { 1, 0.2 }, { 10, 0.2 }, { 2, 1.0 }, { 250, 1.0 }, { 9, 1.0 } };
    for (const auto& [id, skew] : cases)
        EXPECT_NEAR(control::knobSkew(id), skew, 1e-6) << id;
}

TEST_F(ControlModel, SelectGroupLeavesItTheOnlyActiveAndCurrentGroup)
{
    // Selecting group 2 makes it current and leaves it as the only active group.
    userModel.selectGroup(2);
    EXPECT_EQ(drained().currentGroupIndex(), 2);
    EXPECT_EQ(engine.activeGroupList(), std::vector<MGroup*> { engine.groupAt(2) });
    // There is no group 4 among the four, so the current group stays 2.
    userModel.selectGroup(4);
    EXPECT_EQ(drained().currentGroupIndex(), 2);

    // The label shows the engine's live set, as the render publishes it
    // after taking the write.
    userModel.setGroupActive(0, true);
    // The drain must come before publish, or the engine's live set would not yet hold group 0.
    drained();
    userModel.liveGroups().publish(engine);
    juce::String text;
    // Label 3 lists the active groups' names, each followed by a space. Label 2 shows the current
    // group's name.
    ASSERT_TRUE(control::getLabelText(model(), 3, text));
    EXPECT_EQ(text, "A C ");
    ASSERT_TRUE(control::getLabelText(model(), 2, text));
    EXPECT_EQ(text, "C");
}

// The active switch and the active-groups label show the engine's live set;
// a group it does not cover (a restore brought more groups than the loaded
// instrument has) shows the model's flag.
TEST(ControlModelLiveActive, LiveFlagsWinAndTheModelCoversGroupsBeyondThem)
{
    UserModel::View shown;
    shown.groups.assign(3, MGroupSettings::defaults());
    const std::int32_t userFlags[] = { 0, 1, 1 };
    for (std::size_t g = 0; g < 3; ++g)
        shown.groups[g].active = userFlags[g];
    // The live set covers only groups 0 and 1, so group 2 falls back to the model's flag.
    shown.liveActive = { 1, 0 };
    auto names = std::make_shared<UserModel::Names>();
    names->groups = { "A", "B", "C" };
    shown.names = names;

    // Group 0 is live on while the model says off, and group 1 is live off while the model says
    // on. Group 2 has no live entry and the model says on, so the live flags win where they exist.
    const bool expected[] = { true, false, true };
    for (int g = 0; g < 3; ++g)
    {
        bool state = !expected[g];
        ASSERT_TRUE(control::getToggleState(shown, g, 102, state)) << g;
        EXPECT_EQ(state, expected[g]) << g;
    }
    juce::String text;
    ASSERT_TRUE(control::getLabelText(shown, 3, text));
    EXPECT_EQ(text, "A C ");
}

} // namespace
