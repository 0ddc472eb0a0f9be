/*
 * Tests the streaming layer's building blocks. The request queue must keep order and refuse pushes
 * beyond its capacity, and the service gate must skip work while a loading scope is held. The
 * shared streaming thread must serve every registered client on each post, and must stop and
 * restart even after many posts. The thread tests poll with eventually because the thread runs
 * asynchronously to the test.
 */
#include "engine/streaming/StreamRequestQueue.h"
#include "engine/streaming/StreamServiceGate.h"
#include "engine/streaming/StreamingThread.h"
#include "engine/streaming/TakThreadClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// The counter is atomic because the streaming thread increments it while the test thread reads it.
struct CountingClient : TakThreadClient {
    std::atomic<int> passes { 0 };
    void refillStreams() override { passes.fetch_add(1); }
};

// Polls 2000 times with 1 ms sleeps, about two seconds, then checks once more so that a condition
// met during the last sleep still counts.
bool eventually(const std::function<bool()>& condition)
{
    for (int i = 0; i < 2000; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
}

} // namespace

TEST(StreamRequestQueue, ServesEveryRequestOnceInTheOrderItWasMade)
{
    StreamRequestQueue<int> queue;
    // The duplicate 0 and the negative value are kept as separate requests.
    for (int request : { -1, 0, 1, 0 })
        ASSERT_TRUE(queue.push(request));
    EXPECT_EQ(queue.pending(), 4);
    std::vector<int> served;
    for (int request; queue.pop(request);)
        served.push_back(request);
    EXPECT_EQ(served, (std::vector<int> { -1, 0, 1, 0 }));
    EXPECT_EQ(queue.pending(), 0);
}

TEST(StreamRequestQueue, RefusesRequestsBeyondItsCapacityInsteadOfOverwriting)
{
    StreamRequestQueue<int> queue;
    // Fills exactly kCapacity entries alternating 0 and 1, so the first pop must give 0.
    for (std::uint32_t i = 0; i < StreamRequestQueue<int>::kCapacity; ++i)
        ASSERT_TRUE(queue.push(static_cast<int>(i % 2)));
    EXPECT_FALSE(queue.push(-1));
    int first = -2;
    ASSERT_TRUE(queue.pop(first));
    EXPECT_EQ(first, 0);
    queue.clear();
    EXPECT_EQ(queue.pending(), 0);
    EXPECT_FALSE(queue.pop(first));
}

TEST(StreamServiceGate, SkipsTheServiceWhileALoadHoldsTheMark)
{
    StreamServiceGate gate;
    int served = 0;
    {
        StreamServiceGate::LoadingScope loading(gate);
        // This call falls inside the scope and is skipped; only the call after the scope ends
        // increments served.
        gate.serveUnlessLoading([&] { ++served; });
        EXPECT_TRUE(gate.isLoading());
    }
    EXPECT_FALSE(gate.isLoading());
    gate.serveUnlessLoading([&] { ++served; });
    EXPECT_EQ(served, 1);
}

TEST(StreamingThread, EachPostWakesTheThreadToServeEveryRegisteredClient)
{
    // Records whether another engine already runs the thread, so the test stops only a thread it
    // started itself.
    const bool wasRunning = isStreamingThreadRunning();
    startStreamingThread();
    CountingClient first, second;
    registerThreadClient(&first);
    registerThreadClient(&second);
    postStreamingRequest();
    EXPECT_TRUE(eventually([&] { return first.passes >= 1 && second.passes >= 1; }));
    unregisterThreadClient(&first);
    const int before = first.passes;
    postStreamingRequest();
    EXPECT_TRUE(eventually([&] { return second.passes >= 2; }));
    // After unregistering, the first client must gain no passes even though the thread ran again
    // for the second.
    EXPECT_EQ(first.passes, before);
    unregisterThreadClient(&second);
    if (!wasRunning)
        stopStreamingThread();
}

TEST(StreamingThread, StopsEvenWhenTheSemaphoreIsFull)
{
    if (isStreamingThreadRunning())
        GTEST_SKIP() << "an engine of this process owns the thread";
    startStreamingThread();
    const int starts = streamingThreadStartCount();
    // Posts enough requests to fill the semaphore; stop must still return and leave the thread not
    // running.
    for (int i = 0; i < 1200; ++i)
        postStreamingRequest();
    stopStreamingThread();
    EXPECT_FALSE(isStreamingThreadRunning());
    startStreamingThread();
    // The start count rises by exactly one, showing that the restart launched a new thread.
    EXPECT_EQ(streamingThreadStartCount(), starts + 1);
    stopStreamingThread();
}
