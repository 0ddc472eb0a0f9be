#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class MGroup;

// The engine's active groups, in activation order.
//
// Thread rule: one thread at a time, the one that owns the engine: the audio
// thread while it renders (the MIDI dispatch, and the user's changes the
// render takes from the user model), or the thread that constructs or
// loads the engine while no render runs. No other thread reads or writes it
// while audio runs (the editor shows the live set the render publishes into
// LiveActiveGroups), so nothing here is atomic.
//
// Membership lives in each group (MGroup::activationStamp): 0 while
// inactive, else a number from this list's rising counter when the group
// joined, so a group that leaves and joins again goes last.
//
// The ordered list that the dispatch walks is a view rebuilt (sorted by
// stamp) only after a change, and never while it is being walked: a
// key switch met during a walk changes the membership, which the next walk
// shows. Its storage is reserved for every group of the engine whenever the
// group list grows (construction, a load), so rebuilding never allocates.
class MActiveGroups {
public:
    using GroupList = std::vector<std::unique_ptr<MGroup>>;

    // While no render runs: room in the view for this many groups.
    void reserve(std::size_t groupCount);

    // True when the group joined (was inactive).
    bool add(MGroup& group);
    // True when the group left (was active).
    bool remove(MGroup& group);
    static bool contains(const MGroup& group);
    // After groups were deleted or replaced: the view must be rebuilt.
    void invalidate() { changed = true; }

    // The active groups of `groups` in activation order. Allocation-free
    // after reserve(). Do not call it again while iterating the returned
    // list.
    const std::vector<MGroup*>& walk(const GroupList& groups);

    // Allocates. The same list as walk() as of now.
    std::vector<MGroup*> snapshot(const GroupList& groups) const;

private:
    static void collect(const GroupList& groups, std::vector<std::pair<std::uint64_t, MGroup*>>& into);

    std::uint64_t nextStamp = 1;
    bool changed = true;
    std::vector<MGroup*> view;
    std::vector<std::pair<std::uint64_t, MGroup*>> scratch;
};
