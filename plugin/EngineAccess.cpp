#include "plugin/EngineAccess.h"

void EngineAccess::setSampleRate(double sampleRate)
{
    requestedSampleRate = sampleRate;
    ++sampleRateRequests;
    std::unique_lock<platform::Mutex> lock(rebuildMutex, std::try_to_lock);
    if (lock.owns_lock())
        applyRequestedSampleRate();
}

void EngineAccess::releaseVoices()
{
    std::unique_lock<platform::Mutex> lock(rebuildMutex, std::try_to_lock);
    if (lock.owns_lock())
        engine.releaseAllVoices(false, false);
}

void EngineAccess::applyRequestedSampleRate()
{
    const std::uint32_t request = sampleRateRequests.load();
    engine.setSampleRate(static_cast<float>(requestedSampleRate.load()));
    sampleRateApplied = request;
}

// Lets go of the engine, then applies a rate that a host thread requested
// meanwhile and could not apply itself.
void EngineAccess::letGo(std::unique_lock<platform::Mutex>& lock)
{
    lock.unlock();
    while (sampleRateApplied.load() != sampleRateRequests.load()) {
        std::lock_guard<platform::Mutex> relock(rebuildMutex);
        applyRequestedSampleRate();
    }
}
