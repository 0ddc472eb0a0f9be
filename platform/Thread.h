#pragma once

#include "platform/RealtimeThread.h"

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

// The system's mutex: on Windows a slim reader-writer lock used
// exclusively, elsewhere std::mutex. Meets the standard Lockable
// requirements (std::lock_guard and kin).
#ifdef _WIN32
class SystemMutex {
public:
    SystemMutex() = default;
    SystemMutex(const SystemMutex&) = delete;
    SystemMutex& operator=(const SystemMutex&) = delete;

    void lock();
    bool try_lock();
    void unlock();

private:
    void* srwLock = nullptr; // an SRWLOCK, which is one pointer, initially null
};
#else
using SystemMutex = std::mutex;
#endif

// The mutex of our code. A realtime thread (platform/RealtimeThread.h) may
// only try it: another thread may hold it for long. The checking build
// (KOVWIN_CHECK_THREAD_RULES, on in the sanitizer builds) ends the process
// when lock() is called on a realtime thread, so a test that drives the audio
// path finds any blocking lock there.
class Mutex : private SystemMutex {
public:
    void lock()
    {
#ifdef KOVWIN_CHECK_THREAD_RULES
        if (isRealtimeThread())
            failBlockingLockOnRealtimeThread();
#endif
        SystemMutex::lock();
    }
    using SystemMutex::try_lock;
    using SystemMutex::unlock;
};

// A mutex that every holder keeps only for a few instructions (an append, a
// swap of two vectors), so a realtime thread may wait on it: the MIDI
// queue's, the one lock the render takes. Never checked.
class BriefMutex : public SystemMutex {
};

void sleepMs(int milliseconds);

} // namespace platform
