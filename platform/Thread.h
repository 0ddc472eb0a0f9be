#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

namespace platform {

// A thread that is started with a function and joined by its owner; the
// destructor joins too, so a thread can never outlive what it works on.
class Thread {
public:
    Thread() = default;
    ~Thread() { join(); }
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    void start(std::function<void()> body) { join(); worker = std::thread(std::move(body)); }
    void join()
    {
        if (worker.joinable() && worker.get_id() != std::this_thread::get_id())
            worker.join();
    }
    bool isRunning() const { return worker.joinable(); }

private:
    std::thread worker;
};

using Mutex = std::mutex;

inline void sleepMs(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace platform
