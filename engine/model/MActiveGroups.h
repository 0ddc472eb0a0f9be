#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class MGroup;

// The engine's active groups, in activation order, changed from several
// threads at once without a lock: the editor on the message thread, the MIDI
// dispatch on the audio thread, the loader while audio is suspended.
//
// Membership lives in each group (MGroup::activationStamp): 0 while
// inactive, else a number drawn from a process-unique rising counter when
// the group joined. Joining is one compare-and-swap from 0, leaving one
// exchange to 0, so of two threads racing on the same group exactly one
// wins and notifies; no list is shared between writers, so nothing can be
// lost, duplicated or reallocated under a reader.
//
// The ordered list that the dispatch walks is a private view, owned by the
// one walking thread and rebuilt (sorted by stamp) only after a change. Its
// storage is reserved for every group of the engine whenever the group list
// grows, which only happens while no thread walks (construction, or a load
// with audio processing suspended), so rebuilding never allocates.
class MActiveGroups {
public:
    using GroupList = std::vector<std::unique_ptr<MGroup>>;

    // Not while a thread walks: room in the view for this many groups.
    void reserve(std::size_t groupCount);

    // Any thread. True when the group joined (was inactive).
    bool add(MGroup& group);
    // Any thread. True when the group left (was active).
    bool remove(MGroup& group);
    static bool contains(const MGroup& group);
    // Brings the group's persisted active flag in line with its membership.
    // Each writer re-checks after its store, so when changes stop the flag
    // is right even if two threads changed the group at once.
    static void syncActiveFlag(MGroup& group);
    // After groups were deleted or replaced: the view must be rebuilt.
    void invalidate();

    // The walking thread only (the audio thread; any one thread while audio
    // is suspended): the active groups of `groups` in activation order.
    // Allocation-free after reserve(). Do not call it again while iterating
    // the returned list.
    const std::vector<MGroup*>& walk(const GroupList& groups);

    // Any thread; allocates. The same list as walk() as of now.
    std::vector<MGroup*> snapshot(const GroupList& groups) const;

private:
    static void collect(const GroupList& groups, std::vector<std::pair<std::uint64_t, MGroup*>>& into);

    std::atomic<std::uint64_t> changes{1};
    std::uint64_t viewChanges = 0;
    std::vector<MGroup*> view;
    std::vector<std::pair<std::uint64_t, MGroup*>> scratch;
};
