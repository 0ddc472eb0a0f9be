/*
 * Drives a whole MInstrument through its MIDI queue and checks which groups are active after each
 * event. engineWithGroups clears the engine and adds groups in the given order, so flag indices
 * match the settings list. trigger sets a trigger type and, for types 1, 2 and 4, the channel, key
 * or program it listens to. dispatch splits a status byte into its high and low nibbles, queues
 * the event at time 0 and dispatches it, and activeFlags reads the active state of each group in
 * order.
 */
#include "engine/instrument/MInstrument.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Counts activeGroupsChanged callbacks. loadProgress returns true and the other callbacks do
// nothing.
class ActiveGroupSpy : public TakDelegate {
public:
    bool loadProgress(float, const std::string&, const std::string&) override { return true; }
    void activeGroupsChanged() override { ++changes; }
    void locateMissingSample(const std::string&, char[512]) override {}
    void settingsApplied() override {}
    int changes = 0;
};

// An engine whose groups are given by their trigger settings; the default
// group is replaced.
std::unique_ptr<MInstrument> engineWithGroups(const std::vector<MGroupSettings>& groupSettings)
{
    auto engine = std::make_unique<MInstrument>();
    engine->clear();
    for (const MGroupSettings& s : groupSettings)
        engine->addGroup("group")->settings = s;
    return engine;
}

MGroupSettings trigger(int type, int value = 0)
{
    MGroupSettings s = MGroupSettings::defaults();
    s.triggerType = type;
    switch (type) {
    case 1: s.triggerChannel = value; break;
    case 2: s.triggerKey = value; break;
    case 4: s.triggerProgram = value; break;
    default: break;
    }
    return s;
}

void dispatch(MInstrument& engine, int status, int data1, int data2)
{
    // 0xB2 is sent as 0xB0 on channel 2. 0xF8 is sent as 0xF0 with 8 in the channel argument.
    engine.enqueueMidi(status & 0xF0, status & 0x0F, data1, data2, 0);
    engine.dispatchMidi(0, true);
}

std::vector<bool> activeFlags(MInstrument& engine)
{
    std::vector<bool> flags;
    for (int g = 0; g < engine.groupCount(); ++g)
        flags.push_back(engine.isGroupActive(engine.groupAt(g)));
    return flags;
}

} // namespace

// A note on channel 0 activates group 0. A controller message on channel 2 switches to group 1.
// Pitch bend on channel 2 keeps group 1, so every channel message type counts, not only notes.
TEST(GroupSwitching, ChannelGroupsFollowTheChannelOfEveryChannelMessage)
{
    auto engine = engineWithGroups({trigger(1, 0), trigger(1, 2)});
    dispatch(*engine, 0x90, 60, 100);
    EXPECT_EQ(activeFlags(*engine), (std::vector<bool>{true, false}));
    dispatch(*engine, 0xB2, 1, 10);
    EXPECT_EQ(activeFlags(*engine), (std::vector<bool>{false, true}));
    dispatch(*engine, 0xE2, 0, 64);
    EXPECT_EQ(activeFlags(*engine), (std::vector<bool>{false, true}));
}

TEST(GroupSwitching, SystemMessagesLeaveChannelGroupsAlone)
{
    // A clock byte 0xF8 has 8 in its low nibble but no channel.
    auto engine = engineWithGroups({trigger(1, 8), trigger(1, 0)});
    dispatch(*engine, 0x90, 60, 100);
    EXPECT_EQ(activeFlags(*engine), (std::vector<bool>{false, true}));
    for (int status : {0xF8, 0xFE, 0xF0})
        dispatch(*engine, status, 0, 0);
    EXPECT_EQ(activeFlags(*engine), (std::vector<bool>{false, true}));
}

// Groups: 0 always, 1 key 24, 2 key 26, 3 always. Key 26 leaves group 2 and the always group after
// it, and key 24 moves the switch to group 1. The next ordinary note brings back group 0.
// settings.active mirrors the result: group 2 holds 0 and group 1 holds 1.
TEST(GroupSwitching, KeySwitchLeavesOnlyItsGroupAndTheAlwaysGroupsAfterIt)
{
    auto engine = engineWithGroups({trigger(0), trigger(2, 24), trigger(2, 26), trigger(0)});
    ActiveGroupSpy spy;
    engine->setDelegate(&spy);
    dispatch(*engine, 0x90, 26, 100);
    EXPECT_EQ(activeFlags(*engine), (std::vector<bool>{false, false, true, true}));
    dispatch(*engine, 0x90, 24, 0); // a key switch fires on velocity 0 too
    EXPECT_EQ(activeFlags(*engine), (std::vector<bool>{false, true, false, true}));
    // Any other event brings back the always group before the switches.
    dispatch(*engine, 0x90, 60, 100);
    EXPECT_EQ(activeFlags(*engine), (std::vector<bool>{true, true, false, true}));
    EXPECT_GT(spy.changes, 0);
    EXPECT_EQ(engine->groupAt(2)->settings.active, 0);
    EXPECT_EQ(engine->groupAt(1)->settings.active, 1);
}

// Each event is judged against the controller and program values stored before it. Controller 1 =
// 100 activates nothing yet; the program change then activates the range group, and the following
// note activates the program group. Controller 300 is never matched, even with a range starting at
// 0.
TEST(GroupSwitching, ControllerRangeAndProgramGroupsSwitchAtTheFollowingEvent)
{
    MGroupSettings range = trigger(3);
    range.triggerController = 1;
    range.triggerMin = 64;
    range.triggerMax = 127;
    MGroupSettings wild = range;
    wild.triggerController = 300; // from a file: never matches
    wild.triggerMin = 0;
    auto engine = engineWithGroups({range, trigger(4, 3), wild});

    dispatch(*engine, 0xB0, 1, 100);
    EXPECT_EQ(activeFlags(*engine), (std::vector<bool>{false, false, false}));
    dispatch(*engine, 0xC0, 3, 0);
    EXPECT_EQ(activeFlags(*engine), (std::vector<bool>{true, false, false}));
    dispatch(*engine, 0x90, 60, 100);
    EXPECT_EQ(activeFlags(*engine), (std::vector<bool>{true, true, false}));
    dispatch(*engine, 0xB0, 1, 10);
    dispatch(*engine, 0xC0, 4, 0);
    EXPECT_EQ(activeFlags(*engine), (std::vector<bool>{false, true, false}));
    dispatch(*engine, 0x80, 60, 0);
    EXPECT_EQ(activeFlags(*engine), (std::vector<bool>{false, false, false}));
}

// All three groups are activated by hand. The next note removes the muted always group, while the
// groups with codes 5 and 9 stay active.
TEST(GroupSwitching, MutedGroupsLeaveAndManualGroupsStay)
{
    MGroupSettings muted = trigger(0);
    muted.muted = 1;
    auto engine = engineWithGroups({muted, trigger(5), trigger(9)});
    for (int g = 0; g < engine->groupCount(); ++g)
        engine->activateGroup(engine->groupAt(g));
    dispatch(*engine, 0x90, 60, 100);
    EXPECT_EQ(activeFlags(*engine), (std::vector<bool>{false, true, true}));
}
