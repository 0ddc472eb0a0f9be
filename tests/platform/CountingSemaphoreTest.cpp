#include "platform/CountingSemaphore.h"

#include <gtest/gtest.h>

TEST(CountingSemaphore, PostsPastTheMaximumAreDropped)
{
    platform::CountingSemaphore semaphore(0, 3);
    EXPECT_TRUE(semaphore.post());
    EXPECT_TRUE(semaphore.post());
    EXPECT_TRUE(semaphore.post());
    EXPECT_FALSE(semaphore.post());
    EXPECT_EQ(semaphore.count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(semaphore.tryWait());
    EXPECT_FALSE(semaphore.tryWait());
    EXPECT_FALSE(semaphore.waitFor(1));
}
