#include "plugin/LoaderThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// A job that runs until the test lets it go.
class HeldJob {
public:
    void run()
    {
        std::unique_lock<std::mutex> lock(mutex);
        started = true;
        changed.notify_all();
        changed.wait(lock, [this] { return released; });
    }
    void waitUntilStarted()
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return started; });
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        changed.notify_all();
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;
    bool released = false;
};

} // namespace

// Jobs run one at a time in the order added; jobs dropped before they start
// never run, the running one runs on.
TEST(LoaderThread, RunsJobsInOrderAndDropsOnlyThoseNotStarted)
{
    kovwin::LoaderThread loader;
    HeldJob first;
    std::vector<int> ran;
    loader.add([&] { first.run(); ran.push_back(1); });
    first.waitUntilStarted();
    loader.add([&] { ran.push_back(2); });
    loader.dropPending();
    loader.add([&] { ran.push_back(3); });
    loader.add([&] { ran.push_back(4); });
    EXPECT_TRUE(loader.isBusy());
    first.release();
    for (int i = 0; i < 5000 && loader.isBusy(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(loader.isBusy());
    EXPECT_EQ(ran, (std::vector<int> { 1, 3, 4 }));
}

// Stopping waits for the running job to return, however long it takes, and
// drops the rest; nothing runs after it.
TEST(LoaderThread, StopWaitsForTheRunningJobAndRunsNothingMore)
{
    kovwin::LoaderThread loader;
    HeldJob running;
    std::atomic<bool> returned { false };
    std::atomic<bool> later { false };
    loader.add([&] { running.run(); returned = true; });
    running.waitUntilStarted();
    loader.add([&] { later = true; });
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        running.release();
    });
    loader.stop();
    EXPECT_TRUE(returned);
    loader.add([&] { later = true; });
    releaser.join();
    EXPECT_FALSE(later);
    EXPECT_FALSE(loader.isBusy());
}
