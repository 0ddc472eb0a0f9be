/*
 * Manages the engine's group list. The `groups` vector owns every group, and `activeGroups` holds
 * which ones are active, mirrored in each group's `settings.active` flag. `current` names the
 * selected group by pointer and is mapped back to an index by a linear search.
 */
#include "engine/instrument/MInstrument.h"

#include <algorithm>

MGroup* MInstrument::addGroup(const std::string& groupName)
{
    auto group = std::make_unique<MGroup>();
    group->name = groupName;
    // Room for every group in the active-group view before the list grows,
    // so that the audio thread's walk never allocates.
    activeGroups.reserve(groups.size() + 1);
    groups.push_back(std::move(group));
    // A new group becomes the current one. A load later resets `current` to the first group.
    current = groups.back().get();
    return groups.back().get();
}

void MInstrument::activateGroup(MGroup* group)
{
    // add returns false for a group already active, so a repeated activation neither rewrites the
    // flag nor tells the delegate again.
    if (group == nullptr || !activeGroups.add(*group))
        return;
    group->settings.active = 1;
    if (delegate != nullptr)
        delegate->activeGroupsChanged();
}

void MInstrument::deactivateGroup(MGroup* group)
{
    if (group == nullptr || !activeGroups.remove(*group))
        return;
    group->settings.active = 0;
    if (delegate != nullptr)
        delegate->activeGroupsChanged();
}

void MInstrument::clearActiveGroups()
{
    // Unlike deactivateGroup, this tells the delegate nothing.
    for (auto& group : groups) {
        if (activeGroups.remove(*group))
            group->settings.active = 0;
    }
}

bool MInstrument::isGroupActive(const MGroup* group) const
{
    return group != nullptr && MActiveGroups::contains(*group);
}

void MInstrument::selectGroup(int index)
{
    // An index outside the list selects no group, because groupAt gives null.
    current = groupAt(index);
}

int MInstrument::currentGroupIndex() const
{
    const MGroup* selected = current.load();
    if (selected == nullptr)
        return -1;
    // Linear search: for example, `current` at the third group gives 2, and a pointer not in
    // `groups` gives -1.
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (groups[i].get() == selected)
            return static_cast<int>(i);
    }
    return -1;
}

MGroup* MInstrument::groupAt(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= groups.size())
        return nullptr;
    return groups[static_cast<std::size_t>(index)].get();
}
