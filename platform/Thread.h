#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

namespace platform {

// A thread that is started with a function and joined by its owner; the
// destructor joins too, so a thread can never outlive what it works on.
// Joining from the thread itself does nothing. start() throws
// std::system_error when no thread can be made.
#ifdef _WIN32
// Win32 threads and slim reader-writer locks (used exclusively).
class Thread {
public:
    Thread() = default;
    ~Thread() { join(); }
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    void start(std::function<void()> body);
    void join();
    bool isRunning() const { return handle != nullptr; }

private:
    static unsigned __stdcall entry(void* self);

    void* handle = nullptr;
    unsigned threadId = 0;
    std::function<void()> work;
};

// Meets the standard Lockable requirements (std::lock_guard and kin).
class Mutex {
public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void lock();
    bool try_lock();
    void unlock();

private:
    void* srwLock = nullptr; // an SRWLOCK, which is one pointer, initially null
};

void sleepMs(int milliseconds);
#else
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
#endif

} // namespace platform
