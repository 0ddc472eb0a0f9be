#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "engine/model/MActiveGroups.h"
#include "engine/model/MGroup.h"
#include "support/AllocationCounter.h"

namespace {

// An engine's groups and active list, changed the way the engine changes
// them: membership first, then the group's persisted flag.
struct Groups {
    explicit Groups(int count)
    {
        for (int i = 0; i < count; ++i)
            list.push_back(std::make_unique<MGroup>());
        active.reserve(list.size());
    }
    MGroup* groupAt(int i) { return list[static_cast<std::size_t>(i)].get(); }
    void activateGroup(MGroup* group)
    {
        if (active.add(*group))
            MActiveGroups::syncActiveFlag(*group);
    }
    void deactivateGroup(MGroup* group)
    {
        if (active.remove(*group))
            MActiveGroups::syncActiveFlag(*group);
    }
    void clearActiveGroups()
    {
        for (auto& group : list)
            deactivateGroup(group.get());
    }
    bool isGroupActive(const MGroup* group) const { return MActiveGroups::contains(*group); }
    const std::vector<MGroup*>& walkActiveGroups() { return active.walk(list); }

    MActiveGroups::GroupList list;
    MActiveGroups active;
};

std::unique_ptr<Groups> engineWithGroups(int count)
{
    return std::make_unique<Groups>(count);
}

} // namespace

TEST(MActiveGroups, WalkingAfterChangesAllocatesNothingAndNeverMovesItsStorage)
{
    auto engine = engineWithGroups(64);
    const MGroup* const* storage = engine->walkActiveGroups().data();
    kovwin::test::ScopedAllocationCounter counter;
    for (int i = 0; i < 64; ++i)
        engine->activateGroup(engine->groupAt(i));
    EXPECT_EQ(engine->walkActiveGroups().size(), 64u);
    for (int i = 0; i < 64; i += 2)
        engine->deactivateGroup(engine->groupAt(i));
    EXPECT_EQ(engine->walkActiveGroups().size(), 32u);
    engine->clearActiveGroups();
    EXPECT_TRUE(engine->walkActiveGroups().empty());
    EXPECT_EQ(counter.allocations(), 0u);
    EXPECT_EQ(engine->walkActiveGroups().data(), storage);
}

// The editor changes groups on the message thread while the audio thread
// walks the list and switches groups itself (key switches, muted groups).
TEST(MActiveGroups, ConcurrentChangesFromTwoThreadsKeepTheListWholeAndFlagsTrue)
{
    constexpr int kGroups = 8;
    constexpr int kRounds = 20000;
    auto engine = engineWithGroups(kGroups);
    std::set<const MGroup*> known;
    for (int i = 0; i < kGroups; ++i)
        known.insert(engine->groupAt(i));

    std::atomic<bool> start{false};
    std::thread editor([&] {
        while (!start.load()) {
        }
        for (int round = 0; round < kRounds; ++round) {
            MGroup* group = engine->groupAt(round % kGroups);
            if (round % 3 == 0)
                engine->deactivateGroup(group);
            else
                engine->activateGroup(group);
        }
    });

    bool whole = true;
    start = true;
    for (int round = 0; round < kRounds && whole; ++round) {
        MGroup* group = engine->groupAt((round * 5) % kGroups);
        if (round % 2 == 0)
            engine->activateGroup(group);
        else
            engine->deactivateGroup(group);
        const std::vector<MGroup*>& walked = engine->walkActiveGroups();
        std::set<const MGroup*> seen;
        for (MGroup* g : walked)
            whole = whole && known.count(g) == 1 && seen.insert(g).second;
        whole = whole && walked.size() <= static_cast<std::size_t>(kGroups);
    }
    editor.join();

    EXPECT_TRUE(whole);
    const std::vector<MGroup*> walked = engine->walkActiveGroups();
    for (int i = 0; i < kGroups; ++i) {
        MGroup* group = engine->groupAt(i);
        const bool listed = std::find(walked.begin(), walked.end(), group) != walked.end();
        EXPECT_EQ(listed, engine->isGroupActive(group)) << i;
        EXPECT_EQ(group->settings.active, listed ? 1 : 0) << i;
    }
}
