/*
 * Wraps a std::thread that start replaces and join waits for, after start first joins any earlier
 * worker.
 */
#include "platform/Thread.h"

#include <chrono>

namespace platform {

void Thread::start(std::function<void()> body)
{
    join();
    worker = std::thread(std::move(body));
}

void Thread::join()
{
    // A call from the worker itself returns at once, since a thread cannot join itself.
    if (worker.joinable() && worker.get_id() != std::this_thread::get_id())
        worker.join();
}

bool Thread::isRunning() const
{
    return worker.joinable();
}

void sleepMs(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace platform
