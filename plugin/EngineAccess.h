#pragma once

#include "engine/instrument/MInstrument.h"

#include "platform/Thread.h"

#include <atomic>
#include <cstdint>
#include <mutex>

// Who may change the engine off the audio thread: the loader holds it for a
// rebuild (with processing suspended); the host's prepare and reset only try
// it. A sample rate a host asks for while a rebuild holds the engine waits in
// atomics, and the rebuild applies it when it lets go; a reset then has
// nothing to release (the rebuild makes a new voice pool anyway).
//
// Threads: setSampleRate and releaseVoices on host threads (never waiting);
// hold on the loader thread.
class EngineAccess {
public:
    explicit EngineAccess(MInstrument& instrument)
        : engine(instrument)
    {
    }
    EngineAccess(const EngineAccess&) = delete;
    EngineAccess& operator=(const EngineAccess&) = delete;

    // Host thread (prepare): the engine takes the rate now, or the running
    // rebuild applies it when it lets go of the engine.
    void setSampleRate(double sampleRate);
    // Host thread (reset): every voice goes into its release, unless a
    // rebuild holds the engine.
    void releaseVoices();

    // Loader thread, processing suspended: runs change(engine) holding the
    // engine, then applies a rate requested meanwhile. Returns change's result.
    template <typename Change>
    bool hold(Change&& change);

private:
    // Holding the engine.
    void applyRequestedSampleRate();
    void letGo(std::unique_lock<platform::Mutex>& lock);

    MInstrument& engine;
    platform::Mutex rebuildMutex;
    std::atomic<double> requestedSampleRate { 44100.0 };
    std::atomic<std::uint32_t> sampleRateRequests { 0 };
    std::atomic<std::uint32_t> sampleRateApplied { 0 };
};

template <typename Change>
bool EngineAccess::hold(Change&& change)
{
    std::unique_lock<platform::Mutex> lock(rebuildMutex);
    const bool result = change(engine);
    letGo(lock);
    return result;
}
