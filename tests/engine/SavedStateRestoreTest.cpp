// Laying a saved player state over a loaded instrument.
#include "engine/instrument/MInstrument.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class SavedStateRestore : public testing::Test {
protected:
    SavedStateRestore()
    {
        // Clearing first leaves only the three groups added below, so the group count that
        // restoreSavedState checks records against is 3.
        engine.clear();
        for (const char* name : { "a", "b", "c" })
            engine.addGroup(name);
        // Activating c before a makes the active list [c, a] in activation order, which must
        // survive a restore without group records.
        engine.activateGroup(engine.groupAt(2));
        engine.activateGroup(engine.groupAt(0));
        engine.selectGroup(0);
    }

    std::vector<MGroupSettings> savedGroups() const
    {
        // One record per group in list order, copied from each group's current settings.
        std::vector<MGroupSettings> records;
        for (int i = 0; i < engine.groupCount(); ++i)
            records.push_back(engine.groupAt(i)->settings);
        return records;
    }

    MInstrument engine;
};

TEST_F(SavedStateRestore, TakesThePlayersFieldsAndKeepsTheInstrumentsOwn)
{
    const MInstrumentSettings loaded = engine.settings();
    MInstrumentSettings saved = loaded;
    saved.volume = -12.0f;
    saved.reverbMix = 0.25f;
    saved.voiceMode = 2;
    saved.filterType = 1;
    saved.lfoRate = kNaN;
    saved.delayTime = std::numeric_limits<float>::infinity();
    saved.polyphony = saved.storedPolyphony = 9999;
    saved.diskStreaming = saved.storedDiskStreaming = !loaded.diskStreaming;
    saved.reverbSend = 1.0f;
    saved.backgroundColour = 0x12345678;
    saved.outputClip = 0;
    saved.reservedTail[7] = 0xAB;

    // No group records (null, count 0) and a current index of -1.
    engine.restoreSavedState(saved, nullptr, 0, -1);

    const MInstrumentSettings& now = engine.settings();
    EXPECT_EQ(now.volume, -12.0f);
    EXPECT_EQ(now.reverbMix, 0.25f);
    EXPECT_EQ(now.voiceMode, 2);
    EXPECT_EQ(now.filterType, 1);
    // Non-finite saved values leave the loaded ones in place. The instrument's own fields, such as
    // polyphony, disk streaming, the reverb send, background colour, output clip and the reserved
    // tail, are not taken from the saved state.
    EXPECT_EQ(now.lfoRate, loaded.lfoRate);
    EXPECT_EQ(now.delayTime, loaded.delayTime);
    EXPECT_EQ(now.polyphony, loaded.polyphony);
    EXPECT_EQ(now.storedPolyphony, loaded.storedPolyphony);
    EXPECT_EQ(now.diskStreaming, loaded.diskStreaming);
    EXPECT_EQ(now.reverbSend, loaded.reverbSend);
    EXPECT_EQ(now.backgroundColour, loaded.backgroundColour);
    EXPECT_EQ(now.outputClip, loaded.outputClip);
    EXPECT_EQ(now.reservedTail[7], loaded.reservedTail[7]);
    // Without group records the groups stay as the load left them.
    EXPECT_EQ(engine.activeGroupList(), (std::vector<MGroup*> { engine.groupAt(2), engine.groupAt(0) }));
    EXPECT_EQ(engine.currentGroupIndex(), 0);
}

TEST_F(SavedStateRestore, GroupRecordsAreLaidWholeAndTheActiveListFollowsListOrder)
{
    auto records = savedGroups();
    records[0].active = 0;
    records[1].active = 1;
    records[1].tune = 3.0f;
    records[1].output = 5;
    records[2].active = 1;
    records[2].volume = kNaN;
    const float loadedVolume = engine.groupAt(2)->settings.volume;

    // Three records match the three groups, so each is laid over its group and index 2 becomes
    // current.
    engine.restoreSavedState(engine.settings(), records.data(), 3, 2);

    // The active list is rebuilt from the records' active flags in group order, [b, c], not in the
    // order the groups were once activated.
    EXPECT_EQ(engine.activeGroupList(), (std::vector<MGroup*> { engine.groupAt(1), engine.groupAt(2) }));
    EXPECT_EQ(engine.groupAt(1)->settings.tune, 3.0f);
    EXPECT_EQ(engine.groupAt(1)->settings.output, 5);
    EXPECT_EQ(engine.groupAt(1)->settings.active, 1);
    EXPECT_EQ(engine.groupAt(0)->settings.active, 0);
    // The NaN volume in record 2 is not taken, so the loaded volume stays.
    EXPECT_EQ(engine.groupAt(2)->settings.volume, loadedVolume);
    EXPECT_EQ(engine.currentGroupIndex(), 2);
}

TEST_F(SavedStateRestore, ForeignGroupCountOrCurrentIndexChangesNoGroup)
{
    auto records = savedGroups();
    records[1].active = 1;
    records[1].tune = 7.0f;
    // A count of 2 does not match the three groups, so nothing in the records is applied, not even
    // the current index.
    engine.restoreSavedState(engine.settings(), records.data(), 2, 1);
    EXPECT_EQ(engine.groupAt(1)->settings.tune, 0.0f);
    EXPECT_EQ(engine.currentGroupIndex(), 0);

    // With a matching count, any index outside 0 to 2, however large, leaves no group current.
    for (const int index : { -1, 3, 1 << 30 }) {
        engine.restoreSavedState(engine.settings(), records.data(), 3, index);
        EXPECT_EQ(engine.currentGroupIndex(), -1) << index;
    }
}

} // namespace
