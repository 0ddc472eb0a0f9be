#pragma once

#include "platform/Thread.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace kovwin {

// The processor's one worker for instrument loads and state jobs: runs jobs
// one at a time, in the order they were added. A job is never interrupted and
// the thread is never killed (a killed thread can leave any lock or heap in
// any state): stop(), and the destructor, drop the jobs not yet started,
// wait for the running one to return and join the thread. A job must
// therefore look at its owner's shutdown flag often enough that this wait
// stays short.
//
// Threads: add, dropPending and isBusy from any thread; stop and the
// destructor from the owner's thread, never from a job.
class LoaderThread {
public:
    LoaderThread() = default;
    ~LoaderThread() { stop(); }
    LoaderThread(const LoaderThread&) = delete;
    LoaderThread& operator=(const LoaderThread&) = delete;

    // Queues a job behind the others; the thread starts with the first job.
    // Does nothing once stopped. Throws std::system_error when no thread can
    // be made.
    void add(std::function<void()> job);
    // Drops the jobs not yet started; a running job runs on.
    void dropPending();
    // Jobs queued or running.
    bool isBusy() const;
    // Drops the jobs not yet started, waits for the running one to return
    // and joins the thread. Later adds do nothing.
    void stop();

private:
    void run();

    mutable platform::Mutex mutex;
    std::condition_variable_any wake;
    std::deque<std::function<void()>> jobs;
    bool running = false;
    bool started = false;
    bool stopping = false;
    platform::Thread worker;
};

} // namespace kovwin
