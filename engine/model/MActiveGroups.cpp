/*
 * Membership is kept as a stamp in each group, and add and remove only change that stamp and mark
 * the view stale. walk rebuilds the ordered view lazily by collecting stamped groups into scratch
 * and sorting them. snapshot does the same into fresh vectors and leaves the cached view alone.
 */
#include "engine/model/MActiveGroups.h"

#include <algorithm>

#include "engine/model/MGroup.h"

namespace {

bool byStamp(const std::pair<std::uint64_t, MGroup*>& a, const std::pair<std::uint64_t, MGroup*>& b)
{
    return a.first < b.first;
}

} // namespace

void MActiveGroups::reserve(std::size_t groupCount)
{
    // Grow geometrically: a load adds its groups one at a time.
    if (view.capacity() < groupCount) {
        // Capacity at least doubles, so capacity 8 with 9 groups grows to 16.
        const std::size_t capacity = std::max(groupCount, 2 * view.capacity());
        view.reserve(capacity);
        scratch.reserve(capacity);
    }
    // It invalidates even without growth, since the group list itself may have changed.
    invalidate();
}

bool MActiveGroups::add(MGroup& group)
{
    if (group.activationStamp != 0)
        return false;
    // Stamps start at 1 and only rise, so 0 always means inactive and a rejoining group sorts
    // last.
    group.activationStamp = nextStamp++;
    changed = true;
    return true;
}

bool MActiveGroups::remove(MGroup& group)
{
    if (group.activationStamp == 0)
        return false;
    group.activationStamp = 0;
    changed = true;
    return true;
}

bool MActiveGroups::contains(const MGroup& group)
{
    return group.activationStamp != 0;
}

void MActiveGroups::collect(const GroupList& groups, std::vector<std::pair<std::uint64_t, MGroup*>>& into)
{
    into.clear();
    for (const auto& group : groups) {
        // Collection stops at the reserved capacity, so emplace_back never reallocates on the
        // audio thread.
        if (group->activationStamp != 0 && into.size() < into.capacity())
            into.emplace_back(group->activationStamp, group.get());
    }
    // Stamps are unique, so sorting by stamp alone gives a strict activation order.
    std::sort(into.begin(), into.end(), byStamp);
}

const std::vector<MGroup*>& MActiveGroups::walk(const GroupList& groups)
{
    if (!changed)
        return view;
    collect(groups, scratch);
    view.clear();
    for (const auto& entry : scratch)
        view.push_back(entry.second);
    changed = false;
    return view;
}

std::vector<MGroup*> MActiveGroups::snapshot(const GroupList& groups) const
{
    std::vector<std::pair<std::uint64_t, MGroup*>> entries;
    // Room for every group means the capacity check in collect never leaves one out here.
    entries.reserve(groups.size());
    collect(groups, entries);
    std::vector<MGroup*> result;
    result.reserve(entries.size());
    for (const auto& entry : entries)
        result.push_back(entry.second);
    return result;
}
