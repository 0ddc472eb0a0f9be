#pragma once

#include <atomic>

#ifndef _WIN32
#include <semaphore.h>
#endif

namespace platform {

// A counting semaphore with a maximum count. Posts that would raise the count
// past the maximum are dropped (the waiter still wakes for the posts that
// counted), which is what the streaming thread expects: a lost post only
// delays a request that stays recorded elsewhere.
//
// post() takes no lock: streaming voices post from the audio thread, which
// must never wait for the thread it wakes.
class CountingSemaphore {
public:
    explicit CountingSemaphore(int initialCount = 0, int maximumCount = 999);
    ~CountingSemaphore();
    CountingSemaphore(const CountingSemaphore&) = delete;
    CountingSemaphore& operator=(const CountingSemaphore&) = delete;

    // Returns false when the post was dropped because the count is at its maximum.
    // Audio thread safe: no lock, no allocation.
    bool post();
    void wait();
    // Returns true when the count was taken, false on time-out.
    bool waitFor(int milliseconds);
    bool tryWait();
    int count() const;

private:
    // The system half: wakes one waiter (or banks the wake-up).
    void signalOne();
    static int initialWithin(int initialCount, int maximumCount);

#ifdef _WIN32
    void* handle; // the Win32 semaphore (a HANDLE)
#else
    sem_t handle;
#endif
    // The count that post() compares with the maximum: raised before the
    // semaphore is posted, lowered after a wait took it.
    std::atomic<int> current;
    const int maximum;
};

} // namespace platform
