// The message-thread rule: in the checking build an entry that only the
// message thread may call ends the process, naming itself, when another
// thread calls it; on the message thread it passes.
#include "plugin/MessageThreadRule.h"

#include "MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(MessageThreadRule, AnotherThreadEndsTheProcessInTheCheckingBuild)
{
    juce::ScopedJuceInitialiser_GUI juce;
    kovwin::expectMessageThread("Test::onTheMessageThread");
#ifndef KOVWIN_CHECK_THREAD_RULES
    GTEST_SKIP() << "the thread rules are not checked in this build";
#else
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_DEATH(
        {
            std::thread other([] { kovwin::expectMessageThread("Test::elsewhere"); });
            other.join();
        },
        "Test::elsewhere was called off the message thread");
#endif
}

namespace {
bool notTheHostsThread()
{
    return false;
}
} // namespace

// The one question every thread rule asks, on each kind of thread.
TEST(ThreadRole, TellsEachKindOfThread)
{
    using kovwin::ThreadRole;
    juce::ScopedJuceInitialiser_GUI juce;
    EXPECT_EQ(kovwin::currentThreadRole(), ThreadRole::hostMessage);
    kovwin::installHostThreadTest(&notTheHostsThread);
    EXPECT_EQ(kovwin::currentThreadRole(), ThreadRole::message);
    EXPECT_TRUE(kovwin::onMessageThread());
    kovwin::installHostThreadTest(nullptr);

    ThreadRole plain = ThreadRole::hostMessage;
    std::thread other([&] { plain = kovwin::currentThreadRole(); });
    other.join();
    EXPECT_EQ(plain, ThreadRole::other);

    // The lock is granted by the message thread, which must deliver
    // messages meanwhile.
    std::atomic<ThreadRole> locked { ThreadRole::other };
    std::atomic<bool> done { false };
    std::thread holder([&] {
        {
            const juce::MessageManagerLock lock;
            locked = kovwin::currentThreadRole();
        }
        done = true;
    });
    EXPECT_TRUE(kovwin::test::pumpMessagesUntil([&] { return done.load(); }, 5000));
    holder.join();
    EXPECT_EQ(locked.load(), ThreadRole::holdsMessageLock);
}
