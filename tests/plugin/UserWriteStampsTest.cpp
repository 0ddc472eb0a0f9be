// A taker of the model's values (a restore, a settled load, a panel move)
// and a user's write of the same parameter, interleaved every way their
// steps can be: the parameter always ends at the user's value, which is
// newer than the model the taker started from.
#include "plugin/UserWriteStamps.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

// Where a step of the user's write can fall: before the taker starts, in a
// pass of its (before it reads the model, after it read it, after it stored
// the parameter), or after it ended.
enum Point : int {
    beforeSettle,
    pass1BeforeRead,
    pass1AfterRead,
    pass1AfterStore,
    pass2BeforeRead,
    pass2AfterRead,
    pass2AfterStore,
    afterSettle,
    pointCount
};

constexpr float kModelValue = 0.25f;
constexpr float kUserValue = 0.75f;

// One parameter, the model's value for it with an audio slot in front (as
// the user model folds slots on every read), and the three steps of a
// user's write: the framework stores the parameter; the model takes the
// value and the stamp rises; the parameter stores what the model holds.
struct World {
    float parameter = kModelValue;
    float model = kModelValue;
    bool slotPending = false;
    float slot = 0.0f;
    float copy = 0.0f;
    UserWriteStamps stamps { 1 };

    void hostStores() { parameter = kUserValue; }
    void modelTakesAndStamps()
    {
        slot = kUserValue;
        slotPending = true;
        stamps.userWrote(0);
    }
    void hostStoresAsModelHolds()
    {
        if (parameter != kUserValue)
            parameter = kUserValue;
    }
    void read()
    {
        if (slotPending)
            model = slot;
        slotPending = false;
        copy = model;
    }
};

struct Interleaving {
    Point store;  // the framework's store of the user's value
    Point model;  // the model's write and the stamp
    Point settle; // the parameter's store of what the model holds
};

std::string describe(const Interleaving& steps)
{
    return std::to_string(steps.store) + "/" + std::to_string(steps.model) + "/" + std::to_string(steps.settle);
}

// Every order of the three steps that keeps the write's own order.
std::vector<Interleaving> everyInterleaving()
{
    std::vector<Interleaving> all;
    for (int a = 0; a < pointCount; ++a)
        for (int b = a; b < pointCount; ++b)
            for (int c = b; c < pointCount; ++c)
                all.push_back({ Point(a), Point(b), Point(c) });
    return all;
}

TEST(UserWriteStamps, AUsersWriteIsNeverCoveredByTheModelsOlderValueWhereverItFalls)
{
    for (const Interleaving& steps : everyInterleaving()) {
        World world;
        int readsDone = 0;
        int storesDone = 0;
        const auto runStepsAt = [&](Point point) {
            if (steps.store == point)
                world.hostStores();
            if (steps.model == point)
                world.modelTakesAndStamps();
            if (steps.settle == point)
                world.hostStoresAsModelHolds();
        };
        const std::array<Point, 2> beforeRead { pass1BeforeRead, pass2BeforeRead };
        const std::array<Point, 2> afterRead { pass1AfterRead, pass2AfterRead };
        const std::array<Point, 2> afterStore { pass1AfterStore, pass2AfterStore };

        runStepsAt(beforeSettle);
        world.stamps.settle(
            { 0 },
            [&] {
                if (readsDone < 2)
                    runStepsAt(beforeRead[readsDone]);
                world.read();
                if (readsDone < 2)
                    runStepsAt(afterRead[readsDone]);
                ++readsDone;
            },
            [&](std::size_t) {
                world.parameter = world.copy;
                if (storesDone < 2)
                    runStepsAt(afterStore[storesDone]);
                ++storesDone;
            });
        // Steps planned for a second pass the taker did not need run after it.
        for (int pass = readsDone; pass < 2; ++pass)
            for (Point point : { beforeRead[pass], afterRead[pass], afterStore[pass] })
                runStepsAt(point);
        runStepsAt(afterSettle);
        world.read();

        EXPECT_EQ(world.model, kUserValue) << describe(steps);
        EXPECT_EQ(world.parameter, world.model) << describe(steps);
    }
}

// Each index is stored once when nobody writes; indexes outside the
// parameters are skipped, and a taker of no index reads nothing.
TEST(UserWriteStamps, QuietParametersAreStoredOnceAndStrayIndexesNever)
{
    UserWriteStamps stamps(3);
    int reads = 0;
    std::vector<std::size_t> stored;
    stamps.settle({ 2, 7, 0 }, [&] { ++reads; }, [&](std::size_t index) { stored.push_back(index); });
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(stored, (std::vector<std::size_t> { 2, 0 }));

    reads = 0;
    stamps.settle({}, [&] { ++reads; }, [](std::size_t) {});
    EXPECT_EQ(reads, 0);
    stamps.userWrote(99); // ignored, no out-of-bounds write
}

// A parameter written during every pass is given up after the last one
// (its writer's own store keeps it right); the others are not stored again.
TEST(UserWriteStamps, AParameterWrittenWithoutPauseEndsTheTakerAfterItsLastPass)
{
    UserWriteStamps stamps(2);
    int reads = 0;
    std::vector<int> storesOf(2, 0);
    stamps.settle({ 0, 1 }, [&] { ++reads; },
                  [&](std::size_t index) {
                      ++storesOf[index];
                      if (index == 1)
                          stamps.userWrote(1);
                  });
    EXPECT_EQ(reads, UserWriteStamps::kMaxPasses);
    EXPECT_EQ(storesOf[0], 1);
    EXPECT_EQ(storesOf[1], UserWriteStamps::kMaxPasses);
}

} // namespace
