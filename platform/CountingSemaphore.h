#pragma once

#include <condition_variable>
#include <mutex>

namespace platform {

// A counting semaphore with a maximum count. Posts that would raise the count
// past the maximum are dropped (the waiter still wakes for the posts that
// counted), which is what the streaming thread expects: a lost post only
// delays a request that stays recorded elsewhere.
class CountingSemaphore {
public:
    explicit CountingSemaphore(int initialCount = 0, int maximumCount = 999);

    // Returns false when the post was dropped because the count is at its maximum.
    bool post();
    void wait();
    // Returns true when the count was taken, false on time-out.
    bool waitFor(int milliseconds);
    bool tryWait();
    int count() const;

private:
    mutable std::mutex mutex;
    std::condition_variable available;
    int current;
    const int maximum;
};

} // namespace platform
