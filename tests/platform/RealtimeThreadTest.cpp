// The realtime mark and the checking mutex: in the checking build a blocking
// lock of platform::Mutex on a marked thread ends the process; try_lock, the
// MIDI queue's brief mutex and unmarked threads lock as usual.
#include "platform/RealtimeThread.h"
#include "platform/Thread.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

TEST(RealtimeThread, TheMarkHoldsForItsScopeOnItsOwnThread)
{
    EXPECT_FALSE(platform::isRealtimeThread());
    {
        const platform::RealtimeThreadScope block;
        EXPECT_TRUE(platform::isRealtimeThread());
        bool otherThreadMarked = true;
        std::thread other([&] { otherThreadMarked = platform::isRealtimeThread(); });
        other.join();
        EXPECT_FALSE(otherThreadMarked);
        {
            // The wrapper's process call holds the processor's block.
            const platform::RealtimeThreadScope nested;
        }
        EXPECT_TRUE(platform::isRealtimeThread());
    }
    EXPECT_FALSE(platform::isRealtimeThread());
}

TEST(RealtimeThread, ABlockingLockOnAMarkedThreadEndsTheProcessInTheCheckingBuild)
{
#ifndef KOVWIN_CHECK_THREAD_RULES
    GTEST_SKIP() << "the realtime lock check is off in this build";
#else
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    platform::Mutex mutex;
    platform::BriefMutex brief;
    {
        const std::lock_guard<platform::Mutex> hold(mutex);
    }
    {
        const platform::RealtimeThreadScope realtime;
        ASSERT_TRUE(mutex.try_lock());
        mutex.unlock();
        const std::lock_guard<platform::BriefMutex> hold(brief);
    }
    EXPECT_DEATH(
        {
            const platform::RealtimeThreadScope realtime;
            const std::lock_guard<platform::Mutex> hold(mutex);
        },
        "a blocking lock was taken on a realtime \\(audio\\) thread");
#endif
}
