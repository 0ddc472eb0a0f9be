/*
 * Mirrors the engine's per-group active state in one atomic byte per group. replace builds and
 * fills a new array outside the lock and swaps it in, publish rewrites the bytes in place without
 * the lock, and copyInto snapshots them under the lock.
 */
#include "engine/control/LiveActiveGroups.h"

#include "engine/instrument/MInstrument.h"

#include <algorithm>
#include <cstddef>
#include <mutex>

namespace {

std::uint8_t isActive(const MInstrument& engine, int group)
{
    return engine.isGroupActive(engine.groupAt(group)) ? 1 : 0;
}

} // namespace

void LiveActiveGroups::replace(const MInstrument& engine)
{
    const int fresh = engine.groupCount();
    // The old flags are freed after the lock.
    std::unique_ptr<std::atomic<std::uint8_t>[]> replaced(new std::atomic<std::uint8_t>[static_cast<std::size_t>(fresh)]());
    for (int g = 0; g < fresh; ++g)
        replaced[static_cast<std::size_t>(g)].store(isActive(engine, g), std::memory_order_relaxed);
    std::lock_guard<platform::Mutex> hold(lock);
    std::swap(flags, replaced);
    count = fresh;
}

void LiveActiveGroups::publish(const MInstrument& engine)
{
    // Skips groups beyond the flags, so an engine that grew before its replace writes only the
    // first count.
    const int shown = std::min(count, engine.groupCount());
    for (int g = 0; g < shown; ++g)
        flags[static_cast<std::size_t>(g)].store(isActive(engine, g), std::memory_order_relaxed);
}

void LiveActiveGroups::copyInto(std::vector<std::uint8_t>& into)
{
    for (;;) {
        std::size_t need = 0;
        {
            std::lock_guard<platform::Mutex> hold(lock);
            need = static_cast<std::size_t>(count);
        }
        into.reserve(need);
        std::lock_guard<platform::Mutex> hold(lock);
        // A replace between the two locks can grow count past the reserve, so the loop retries
        // rather than allocate under the lock.
        if (static_cast<std::size_t>(count) > into.capacity())
            continue;
        into.clear();
        for (int g = 0; g < count; ++g)
            into.push_back(flags[static_cast<std::size_t>(g)].load(std::memory_order_relaxed));
        return;
    }
}
