#include <gtest/gtest.h>

#include <memory>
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
            group->settings.active = 1;
    }
    void deactivateGroup(MGroup* group)
    {
        if (active.remove(*group))
            group->settings.active = 0;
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

// The dispatch walks in activation order; a group that leaves and joins
// again goes last, and a change made while a walk's list is held shows at
// the next walk, never under the held one.
TEST(MActiveGroups, WalkFollowsActivationOrderAndChangesShowAtTheNextWalk)
{
    auto engine = engineWithGroups(4);
    for (int i : { 2, 0, 3 })
        engine->activateGroup(engine->groupAt(i));
    engine->deactivateGroup(engine->groupAt(0));
    engine->activateGroup(engine->groupAt(0));
    engine->activateGroup(engine->groupAt(3)); // already active: keeps its place

    const std::vector<MGroup*>& walked = engine->walkActiveGroups();
    const std::vector<MGroup*> expected { engine->groupAt(2), engine->groupAt(3), engine->groupAt(0) };
    EXPECT_EQ(walked, expected);
    engine->deactivateGroup(engine->groupAt(3));
    EXPECT_EQ(walked, expected);
    EXPECT_EQ(engine->walkActiveGroups(), (std::vector<MGroup*> { engine->groupAt(2), engine->groupAt(0) }));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(engine->groupAt(i)->settings.active, engine->isGroupActive(engine->groupAt(i)) ? 1 : 0) << i;
}
