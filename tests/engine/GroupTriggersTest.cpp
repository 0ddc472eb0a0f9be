/*
 * Checks the trigger rules of MGroupTriggers directly, with no engine. RecordingSwitch implements
 * the Switch callbacks and logs each request as a string naming the group index, so an expected
 * list pins down both which calls happen and their order. onEvent is given an event, the group
 * list, a memory of controller values and the current program, and the switch. updateGroup judges
 * a single group against that memory alone.
 */
#include "engine/instrument/MGroupTriggers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Records what the rules ask, group by index, in order: "+1" joins group 1,
// "-0" removes group 0, "clear" empties the list.
class RecordingSwitch final : public MGroupTriggers::Switch {
public:
    // Holds a reference to the list, so the list must outlive the switch.
    explicit RecordingSwitch(const std::vector<std::unique_ptr<MGroup>>& list) : groups(list) {}
    void activate(MGroup& group) override { calls.push_back("+" + indexOf(group)); }
    void deactivate(MGroup& group) override { calls.push_back("-" + indexOf(group)); }
    void deactivateAll() override { calls.push_back("clear"); }

    std::vector<std::string> calls;

private:
    std::string indexOf(const MGroup& group) const
    {
        for (std::size_t i = 0; i < groups.size(); ++i)
            if (groups[i].get() == &group)
                return std::to_string(i);
        // A group that is not in the list logs as "?" and so fails the comparison.
        return "?";
    }
    const std::vector<std::unique_ptr<MGroup>>& groups;
};

// Every trigger value field gets the same value, so one helper serves each trigger type. The
// controller range is always 10 … 20.
std::unique_ptr<MGroup> groupWith(TriggerType type, std::int32_t value = 0, bool muted = false)
{
    auto group = std::make_unique<MGroup>();
    group->settings.triggerType = codeOf(type);
    group->settings.triggerChannel = value;
    group->settings.triggerKey = value;
    group->settings.triggerController = value;
    group->settings.triggerMin = 10;
    group->settings.triggerMax = 20;
    group->settings.triggerProgram = value;
    group->settings.muted = muted ? 1 : 0;
    return group;
}

MMidiEvent event(std::uint8_t status, std::uint8_t data1, std::uint8_t data2 = 100)
{
    // data2 defaults to 100, so a note-on built here is never velocity 0.
    return MMidiEvent{status, data1, data2, 0, 0};
}

} // namespace

TEST(GroupTriggers, EachRuleAsksForWhatItsEventMeans)
{
    struct Case {
        const char* name;
        MMidiEvent event;
        std::vector<std::string> expected;
    };
    // Groups: 0 always, 1 channel 2, 2 key switch on 24, 3 key switch on 24,
    // 4 muted "always", 5 controller 7 in 10 … 20, 6 program 3.
    std::vector<std::unique_ptr<MGroup>> groups;
    groups.push_back(groupWith(TriggerType::always));
    groups.push_back(groupWith(TriggerType::midiChannel, 2));
    groups.push_back(groupWith(TriggerType::keySwitch, 24));
    groups.push_back(groupWith(TriggerType::keySwitch, 24));
    groups.push_back(groupWith(TriggerType::always, 0, true));
    groups.push_back(groupWith(TriggerType::controllerRange, 7));
    groups.push_back(groupWith(TriggerType::program, 3));
    std::uint8_t controllers[128] = {};
    // Controller 7 holds 15, inside 10 … 20, so group 5 joins on every event. The program memory
    // is 0 below, so group 6 leaves every time.
    controllers[7] = 15;

    // The channel group joins only for 0x92 and gets no call at all for a system message. Two
    // groups match key 24, yet "clear" is logged once, before either joins. A note-off of 24 asks
    // nothing of either key-switch group.
    const Case cases[] = {
        {"a note on channel 3 (index 2)", event(0x92, 60),
         {"+0", "+1", "-4", "+5", "-6"}},
        {"a note on another channel", event(0x90, 60),
         {"+0", "-1", "-4", "+5", "-6"}},
        {"the switch key clears the list once and both switched groups join", event(0x90, 24),
         {"+0", "-1", "clear", "+2", "+3", "-4", "+5", "-6"}},
        {"a note-off of the switch key switches nothing", event(0x80, 24),
         {"+0", "-1", "-4", "+5", "-6"}},
        {"a system message leaves channel groups alone", event(0xF2, 24),
         {"+0", "-4", "+5", "-6"}},
    };
    for (const Case& c : cases) {
        RecordingSwitch groupSwitch(groups);
        MGroupTriggers::onEvent(c.event, groups, {controllers, 0}, groupSwitch);
        EXPECT_EQ(groupSwitch.calls, c.expected) << c.name;
    }
}

// The range is inclusive, so 20 joins and 21 leaves. A controller number outside 0 … 127 removes
// the range group without reading the array. The program group follows the program in memory.
TEST(GroupTriggers, RangeAndProgramGroupsFollowTheMemoryAndOutOfRangeControllersNeverMatch)
{
    struct Case {
        const char* name;
        std::int32_t controller;
        std::uint8_t value;
        std::uint8_t program;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"value inside the range, program matches", 7, 10, 3, {"+0", "+1"}},
        {"value at the top of the range", 7, 20, 3, {"+0", "+1"}},
        {"value above the range, other program", 7, 21, 4, {"-0", "-1"}},
        {"controller number from a file beyond 127", 128, 15, 3, {"-0", "+1"}},
        {"negative controller number", -1, 15, 3, {"-0", "+1"}},
    };
    for (const Case& c : cases) {
        std::vector<std::unique_ptr<MGroup>> groups;
        groups.push_back(groupWith(TriggerType::controllerRange, c.controller));
        groups.push_back(groupWith(TriggerType::program, 3));
        std::uint8_t controllers[128] = {};
        // Only valid indices are written, so the test itself never writes outside the 128-entry
        // array.
        if (c.controller >= 0 && c.controller < 128)
            controllers[c.controller] = c.value;
        RecordingSwitch groupSwitch(groups);
        for (auto& group : groups)
            MGroupTriggers::updateGroup(*group, {controllers, c.program}, groupSwitch);
        EXPECT_EQ(groupSwitch.calls, c.expected) << c.name;
    }
    // A group of another trigger type is left alone.
    std::vector<std::unique_ptr<MGroup>> other;
    other.push_back(groupWith(TriggerType::always));
    std::uint8_t controllers[128] = {};
    RecordingSwitch groupSwitch(other);
    // An always group gets no calls from updateGroup.
    MGroupTriggers::updateGroup(*other[0], {controllers, 0}, groupSwitch);
    EXPECT_TRUE(groupSwitch.calls.empty());
}
