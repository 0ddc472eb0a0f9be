/*
 * Checks a counting semaphore that clamps its count to a maximum. post returns false instead of
 * raising the count past that maximum. tryWait and waitFor return false when the count is zero. A
 * wait on one thread returns once another thread posts.
 */
#include "platform/CountingSemaphore.h"

#include <gtest/gtest.h>

#include <thread>

TEST(CountingSemaphore, PostsPastTheMaximumAreDropped)
{
    platform::CountingSemaphore semaphore(0, 3);
    EXPECT_TRUE(semaphore.post());
    EXPECT_TRUE(semaphore.post());
    EXPECT_TRUE(semaphore.post());
    // The fourth post finds the count already at the maximum of three, so it is refused and the
    // count stays 3.
    EXPECT_FALSE(semaphore.post());
    EXPECT_EQ(semaphore.count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(semaphore.tryWait());
    EXPECT_FALSE(semaphore.tryWait());
    EXPECT_FALSE(semaphore.waitFor(1));
}

TEST(CountingSemaphore, StartsAtItsInitialCountKeptWithinTheMaximum)
{
    platform::CountingSemaphore two(2, 5);
    EXPECT_EQ(two.count(), 2);
    platform::CountingSemaphore capped(10, 4);
    EXPECT_EQ(capped.count(), 4);
    EXPECT_FALSE(capped.post());
}

TEST(CountingSemaphore, AWaiterWakesForAPostFromAnotherThreadAndTheCountReturnsToZero)
{
    platform::CountingSemaphore semaphore;
    std::thread poster([&] { semaphore.post(); });
    EXPECT_TRUE(semaphore.waitFor(10000));
    poster.join();
    EXPECT_EQ(semaphore.count(), 0);
    EXPECT_TRUE(semaphore.post());
    semaphore.wait();
    EXPECT_EQ(semaphore.count(), 0);
}
