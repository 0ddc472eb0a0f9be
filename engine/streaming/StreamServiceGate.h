#pragma once

#include "platform/Thread.h"

#include <mutex>

// Keeps the streaming thread out of an engine while a load deletes and
// rebuilds its zones and voices. The service runs its whole pass under the
// gate's lock and skips the pass while a load holds the loading mark; setting
// the mark waits only for a pass already running, and the service never waits
// for a load (a load may wait for the message thread, which may wait for the
// registry lock the streaming thread holds).
class StreamServiceGate {
public:
    // Streaming thread: runs service() unless a load is in progress.
    template <typename Service>
    void serveUnlessLoading(Service&& service)
    {
        std::lock_guard<platform::Mutex> hold(lock);
        if (!loading)
            service();
    }

    // Marks the engine as loading for its lifetime; every exit path of the
    // load clears the mark.
    class LoadingScope {
    public:
        explicit LoadingScope(StreamServiceGate& owner) : gate(owner) { gate.setLoading(true); }
        ~LoadingScope() { gate.setLoading(false); }
        LoadingScope(const LoadingScope&) = delete;
        LoadingScope& operator=(const LoadingScope&) = delete;

    private:
        StreamServiceGate& gate;
    };

    bool isLoading()
    {
        std::lock_guard<platform::Mutex> hold(lock);
        return loading;
    }

private:
    void setLoading(bool value)
    {
        std::lock_guard<platform::Mutex> hold(lock);
        loading = value;
    }

    platform::Mutex lock;
    bool loading = false;
};
