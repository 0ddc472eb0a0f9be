/*
 * Runs queued jobs on one worker, started lazily: add queues under the mutex and wakes run, which
 * takes one job at a time, runs it with the mutex released, and keeps running set meanwhile for
 * isBusy.
 */
#include "plugin/LoaderThread.h"

namespace kovwin {

void LoaderThread::add(std::function<void()> job)
{
    std::unique_lock<platform::Mutex> lock(mutex);
    if (stopping)
        return;
    jobs.push_back(std::move(job));
    if (!started) {
        started = true;
        worker.start([this] { run(); });
    }
    // Unlocked before notifying, so the woken worker need not block on the mutex at once.
    lock.unlock();
    wake.notify_one();
}

void LoaderThread::dropPending()
{
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard<platform::Mutex> lock(mutex);
        dropped.swap(jobs);
    }
    // Their captures go outside the lock.
}

bool LoaderThread::isBusy() const
{
    std::lock_guard<platform::Mutex> lock(mutex);
    return running || !jobs.empty();
}

void LoaderThread::stop()
{
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard<platform::Mutex> lock(mutex);
        stopping = true;
        dropped.swap(jobs);
    }
    wake.notify_one();
    // Dropped jobs are destroyed here, after the lock is released and before the join.
    dropped.clear();
    worker.join();
}

void LoaderThread::run()
{
    std::unique_lock<platform::Mutex> lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return stopping || !jobs.empty(); });
        if (stopping)
            return;
        std::function<void()> job = std::move(jobs.front());
        jobs.pop_front();
        running = true;
        // Released while the job runs, so add, dropPending and isBusy never wait for it.
        lock.unlock();
        job();
        // The job's captures go before the next job starts.
        job = nullptr;
        lock.lock();
        running = false;
    }
}

} // namespace kovwin
