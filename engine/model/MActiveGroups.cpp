#include "engine/model/MActiveGroups.h"

#include <algorithm>

#include "engine/model/MGroup.h"

namespace {

// Shared by every engine: a stamp only has to be unique and rising.
std::atomic<std::uint64_t> nextActivationStamp{1};

bool byStamp(const std::pair<std::uint64_t, MGroup*>& a, const std::pair<std::uint64_t, MGroup*>& b)
{
    return a.first < b.first;
}

} // namespace

void MActiveGroups::reserve(std::size_t groupCount)
{
    // Grow geometrically: a load adds its groups one at a time.
    if (view.capacity() < groupCount) {
        const std::size_t capacity = std::max(groupCount, 2 * view.capacity());
        view.reserve(capacity);
        scratch.reserve(capacity);
    }
    invalidate();
}

bool MActiveGroups::add(MGroup& group)
{
    const std::uint64_t stamp = nextActivationStamp.fetch_add(1, std::memory_order_relaxed);
    std::uint64_t inactive = 0;
    if (!group.activationStamp.compare_exchange_strong(inactive, stamp, std::memory_order_acq_rel))
        return false;
    changes.fetch_add(1, std::memory_order_release);
    return true;
}

bool MActiveGroups::remove(MGroup& group)
{
    if (group.activationStamp.exchange(0, std::memory_order_acq_rel) == 0)
        return false;
    changes.fetch_add(1, std::memory_order_release);
    return true;
}

bool MActiveGroups::contains(const MGroup& group)
{
    return group.activationStamp.load(std::memory_order_acquire) != 0;
}

void MActiveGroups::syncActiveFlag(MGroup& group)
{
    std::int32_t flag;
    do {
        flag = contains(group) ? 1 : 0;
        // An atomic store on the plain field: other readers take it as the
        // plain 4-byte value it is in the settings block.
        __atomic_store_n(&group.settings.active, flag, __ATOMIC_RELEASE);
    } while ((contains(group) ? 1 : 0) != flag);
}

void MActiveGroups::invalidate()
{
    changes.fetch_add(1, std::memory_order_release);
}

void MActiveGroups::collect(const GroupList& groups, std::vector<std::pair<std::uint64_t, MGroup*>>& into)
{
    into.clear();
    for (const auto& group : groups) {
        const std::uint64_t stamp = group->activationStamp.load(std::memory_order_acquire);
        if (stamp != 0 && into.size() < into.capacity())
            into.emplace_back(stamp, group.get());
    }
    std::sort(into.begin(), into.end(), byStamp);
}

const std::vector<MGroup*>& MActiveGroups::walk(const GroupList& groups)
{
    // Read the change count first: a change made while rebuilding is seen
    // at the next walk.
    const std::uint64_t seen = changes.load(std::memory_order_acquire);
    if (seen == viewChanges)
        return view;
    collect(groups, scratch);
    view.clear();
    for (const auto& entry : scratch)
        view.push_back(entry.second);
    viewChanges = seen;
    return view;
}

std::vector<MGroup*> MActiveGroups::snapshot(const GroupList& groups) const
{
    std::vector<std::pair<std::uint64_t, MGroup*>> entries;
    entries.reserve(groups.size());
    collect(groups, entries);
    std::vector<MGroup*> result;
    result.reserve(entries.size());
    for (const auto& entry : entries)
        result.push_back(entry.second);
    return result;
}
