// The message-thread rule: in the checking build an entry that only the
// message thread may call ends the process, naming itself, when another
// thread calls it; on the message thread it passes.
#include "plugin/MessageThreadRule.h"

#include <gtest/gtest.h>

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
