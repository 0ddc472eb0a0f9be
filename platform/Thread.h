#pragma once

#include <functional>
// std::lock_guard, which holds platform::Mutex everywhere.
#include <mutex>

#ifndef _WIN32
#include <thread>
#endif

namespace platform {

// A thread that is started with a function and joined by its owner; the
// destructor joins too, so a thread can never outlive what it works on.
// Joining from the thread itself does nothing. start() throws
// std::system_error when no thread can be made. On Windows it is a Win32
// thread; elsewhere a std::thread.
class Thread {
public:
    Thread() = default;
    ~Thread() { join(); }
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    void start(std::function<void()> body);
    void join();
    bool isRunning() const;

private:
#ifdef _WIN32
    static unsigned __stdcall entry(void* self);

    void* handle = nullptr;
    unsigned threadId = 0;
    std::function<void()> work;
#else
    std::thread worker;
#endif
};

#ifdef _WIN32
// A slim reader-writer lock used exclusively; meets the standard Lockable
// requirements (std::lock_guard and kin).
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
#else
using Mutex = std::mutex;
#endif

void sleepMs(int milliseconds);

} // namespace platform
