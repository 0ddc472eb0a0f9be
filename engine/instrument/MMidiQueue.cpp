/*
 * Producers push under the lock into the pending side, which is bounded by kCapacity with a
 * reserve kept for events that end sound. Once per block, take swaps the pending side into the
 * dispatch side. popDue and nextDueSample then walk the dispatch side by sample offset, and
 * dispatchIndex marks the next event still to be handed out.
 */
#include "engine/instrument/MMidiQueue.h"

#include "platform/MillisecondClock.h"

#include <algorithm>
#include <mutex>

MMidiQueue::MMidiQueue()
{
    // Both sides are swapped at every block, so both keep this capacity;
    // push never appends past it, so nothing allocates after this.
    pendingEvents.reserve(kCapacity);
    dispatchEvents.reserve(kCapacity);
}

bool MMidiQueue::push(const MMidiEvent& event)
{
    // An ordinary event is accepted only while fewer than 8192 − 512 = 7680 events wait; a
    // sound-ending event may use all 8192.
    const std::size_t limit = endsSound(event) ? kCapacity : kCapacity - kReserve;
    std::lock_guard<platform::BriefMutex> hold(lock);
    if (pendingEvents.size() >= limit) {
        ++dropped;
        return false;
    }
    pendingEvents.push_back(event);
    return true;
}

MMidiQueue::Counts MMidiQueue::counts()
{
    std::lock_guard<platform::BriefMutex> hold(lock);
    Counts result;
    result.pending = pendingEvents.size();
    result.pendingCapacity = pendingEvents.capacity();
    result.dispatchCapacity = dispatchEvents.capacity();
    result.dropped = dropped;
    return result;
}

void MMidiQueue::take()
{
    std::lock_guard<platform::BriefMutex> hold(lock);
    blockStart = platform::millisecondClock();
    // After the swap, clear keeps the old dispatch side's capacity, so neither side ever
    // reallocates.
    dispatchEvents.swap(pendingEvents);
    pendingEvents.clear();
    dispatchIndex = 0;
}

bool MMidiQueue::popDue(int sampleIndex, bool lastSample, MMidiEvent& event)
{
    if (dispatchIndex >= dispatchEvents.size()) {
        // Once everything is handed out, the dispatch side is emptied the first time popDue is
        // called after that.
        if (!dispatchEvents.empty()) {
            dispatchEvents.clear();
            dispatchIndex = 0;
        }
        return false;
    }
    const MMidiEvent& next = dispatchEvents[dispatchIndex];
    // Offsets are compared as unsigned, so a negative offset counts as later than any index and
    // comes due only on the last sample.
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
    // An offset past the block is clamped, e.g. offset 300 with lastSample 255 gives 255. An
    // overdue offset gives fromSample: offset 10 from sample 40 gives 40.
    if (offset >= static_cast<std::uint32_t>(lastSample))
        return lastSample;
    return std::max(fromSample, static_cast<int>(offset));
}
