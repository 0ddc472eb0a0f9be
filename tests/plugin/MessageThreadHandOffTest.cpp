#include "plugin/Lifeline.h"
#include "plugin/MessageThreadHandOff.h"

#include "MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace {

struct Target {
    int calls = 0;
};

// Asks with a call that runs fn and replies as soon as it returns.
bool runAndWait(std::function<void()> fn, const std::atomic<bool>& abandon)
{
    return kovwin::askMessageThreadAndWait(
        [fn = std::move(fn)](const kovwin::HandOffReply& reply) {
            fn();
            reply();
        },
        abandon);
}

class MessageThreadHandOff : public testing::Test {
protected:
    juce::ScopedJuceInitialiser_GUI juce;
};

TEST_F(MessageThreadHandOff, WorkerWaitsUntilTheMessageThreadRanTheCall)
{
    std::atomic<bool> abandon { false };
    std::atomic<int> result { -1 };
    std::atomic<bool> ran { false };
    std::thread worker([&] {
        result = runAndWait([&] { ran = true; }, abandon) ? 1 : 0;
    });
    EXPECT_TRUE(kovwin::test::pumpMessagesUntil([&] { return result.load() != -1; }, 5000));
    worker.join();
    EXPECT_EQ(result.load(), 1);
    EXPECT_TRUE(ran.load());
}

// A dialog answers after the call that opened it has returned: the worker
// waits for the answer, not for the call.
TEST_F(MessageThreadHandOff, WorkerWaitsForAReplyGivenLater)
{
    std::atomic<bool> abandon { false };
    std::atomic<int> result { -1 };
    kovwin::HandOffReply held;
    std::thread worker([&] {
        result = kovwin::askMessageThreadAndWait([&](kovwin::HandOffReply reply) { held = std::move(reply); }, abandon)
                     ? 1
                     : 0;
    });
    EXPECT_TRUE(kovwin::test::pumpMessagesUntil([&] { return held != nullptr; }, 5000));
    juce::Thread::sleep(30);
    EXPECT_EQ(result.load(), -1);
    held();
    worker.join();
    EXPECT_EQ(result.load(), 1);
}

TEST_F(MessageThreadHandOff, AbandonedWaitReturnsAndTheLateCallFindsItsTargetGone)
{
    Target target;
    auto line = kovwin::Lifeline<Target>::create(target);
    std::atomic<bool> abandon { false };
    std::atomic<int> result { -1 };
    std::thread worker([&, line] {
        result = runAndWait([line] { line->run([](Target& t) { ++t.calls; }); }, abandon)
                     ? 1
                     : 0;
    });
    // The message thread is busy (it does not pump): the owner goes away.
    juce::Thread::sleep(30);
    abandon = true;
    line->sever();
    worker.join();
    EXPECT_EQ(result.load(), 0);
    kovwin::test::pumpPendingMessages();
    EXPECT_EQ(target.calls, 0);
}

TEST_F(MessageThreadHandOff, OnTheMessageThreadTheCallRunsAtOnce)
{
    std::atomic<bool> abandon { true };
    bool ran = false;
    EXPECT_TRUE(runAndWait([&] { ran = true; }, abandon));
    EXPECT_TRUE(ran);
    // Nothing on the message thread may wait for it: a later reply is not heard.
    kovwin::HandOffReply held;
    EXPECT_FALSE(kovwin::askMessageThreadAndWait([&](kovwin::HandOffReply reply) { held = std::move(reply); }, abandon));
    ASSERT_TRUE(held != nullptr);
    held();
}

TEST(Lifeline, RunsOnlyUntilSevered)
{
    Target target;
    auto line = kovwin::Lifeline<Target>::create(target);
    EXPECT_TRUE(line->run([](Target& t) { ++t.calls; }));
    line->sever();
    EXPECT_FALSE(line->run([](Target& t) { ++t.calls; }));
    EXPECT_EQ(target.calls, 1);
}

} // namespace
