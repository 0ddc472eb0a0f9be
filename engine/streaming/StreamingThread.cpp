#include "engine/streaming/StreamingThread.h"

#include "engine/streaming/TakThreadClient.h"
#include "platform/CountingSemaphore.h"
#include "platform/Thread.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace {

// Posts beyond this count are dropped; one wake serves every client, so a
// full semaphore only means the thread already has enough wakes queued.
constexpr int kSemaphoreMaximum = 999;

// Process-wide state, built on first use and kept until the process ends (a
// function-local static would be destroyed at exit while a leaked engine's
// thread could still touch it).
struct StreamingState {
    platform::Mutex registryLock;
    std::vector<TakThreadClient*> registry;
    platform::CountingSemaphore semaphore { 0, kSemaphoreMaximum };
    std::atomic<bool> stopFlag { false };
    std::atomic<bool> running { false };
    std::atomic<int> startCount { 0 };
    platform::Thread thread;
};

StreamingState& state()
{
    static StreamingState* instance = new StreamingState();
    return *instance;
}

void streamingThreadProc()
{
    StreamingState& s = state();
    while (true) {
        s.semaphore.wait();
        if (s.stopFlag.load())
            break;
        std::lock_guard<platform::Mutex> hold(s.registryLock);
        for (TakThreadClient* client : s.registry)
            client->refillStreams();
    }
}

} // namespace

void registerThreadClient(TakThreadClient* client)
{
    StreamingState& s = state();
    std::lock_guard<platform::Mutex> hold(s.registryLock);
    s.registry.push_back(client);
}

void unregisterThreadClient(TakThreadClient* client)
{
    StreamingState& s = state();
    std::lock_guard<platform::Mutex> hold(s.registryLock);
    const auto found = std::find(s.registry.begin(), s.registry.end(), client);
    if (found != s.registry.end())
        s.registry.erase(found);
}

void startStreamingThread()
{
    StreamingState& s = state();
    if (s.running.load())
        return;
    // A fresh count of 0: wakes left over from an earlier run would only
    // cause empty passes, but the stop post must not be seen by the new thread.
    while (s.semaphore.tryWait()) {
    }
    s.stopFlag.store(false);
    s.thread.start(streamingThreadProc);
    s.running.store(true);
    s.startCount.fetch_add(1);
}

void stopStreamingThread()
{
    StreamingState& s = state();
    if (!s.running.load())
        return;
    s.stopFlag.store(true);
    // When voices have filled the semaphore this post is dropped, but the
    // thread then wakes on the count it already has and sees the flag.
    s.semaphore.post();
    s.thread.join();
    s.running.store(false);
}

bool isStreamingThreadRunning()
{
    return state().running.load();
}

int streamingThreadStartCount()
{
    return state().startCount.load();
}

bool postStreamingRequest()
{
    return state().semaphore.post();
}
