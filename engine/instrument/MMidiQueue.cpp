#include "engine/instrument/MMidiQueue.h"

#include "platform/MillisecondClock.h"

#include <algorithm>
#include <mutex>

MMidiQueue::MMidiQueue()
{
    // Both sides are swapped at every block, so both keep this capacity and
    // neither the audio thread's appends nor the take allocate.
    pendingEvents.reserve(kCapacity);
    dispatchEvents.reserve(kCapacity);
}

void MMidiQueue::push(const MMidiEvent& event)
{
    std::lock_guard<platform::BriefMutex> hold(lock);
    pendingEvents.push_back(event);
}

std::size_t MMidiQueue::pendingCount()
{
    std::lock_guard<platform::BriefMutex> hold(lock);
    return pendingEvents.size();
}

void MMidiQueue::take()
{
    std::lock_guard<platform::BriefMutex> hold(lock);
    blockStart = platform::millisecondClock();
    dispatchEvents.swap(pendingEvents);
    pendingEvents.clear();
    dispatchIndex = 0;
}

bool MMidiQueue::popDue(int sampleIndex, bool lastSample, MMidiEvent& event)
{
    if (dispatchIndex >= dispatchEvents.size()) {
        if (!dispatchEvents.empty()) {
            dispatchEvents.clear();
            dispatchIndex = 0;
        }
        return false;
    }
    const MMidiEvent& next = dispatchEvents[dispatchIndex];
    if (static_cast<std::uint32_t>(next.sampleOffset) > static_cast<std::uint32_t>(sampleIndex) && !lastSample)
        return false;
    event = next;
    ++dispatchIndex;
    return true;
}

int MMidiQueue::nextDueSample(int fromSample, int lastSample) const
{
    if (dispatchIndex >= dispatchEvents.size())
        return -1;
    const auto offset = static_cast<std::uint32_t>(dispatchEvents[dispatchIndex].sampleOffset);
    if (offset >= static_cast<std::uint32_t>(lastSample))
        return lastSample;
    return std::max(fromSample, static_cast<int>(offset));
}
