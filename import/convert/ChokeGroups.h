#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace kovwin::importer {

// A source's choke says "a region of group g is silenced when a region whose
// group is o starts" (one pair (g, o) per region with both set). The engine's
// choke is mutual: zones that share a choke number silence each other, and
// themselves. Groups tied by any pair share one engine number; a set whose
// pairs do not cover every ordered pair of its members (itself included)
// sounds differently and is named by inexact().
class ChokeGroups {
public:
    void addSilencing(int group, int silencedBy);
    // The engine's choke number of each source group some pair names,
    // numbered from 1; a group missing from it chokes nothing.
    std::map<int, int> engineNumbers() const;
    // The source groups of each set that the engine's mutual choke cannot
    // hold exactly, for the report.
    std::vector<std::set<int>> inexact() const;

private:
    int root(int group) const;
    // Union-find; compressed on every look-up.
    mutable std::map<int, int> parent;
    std::set<std::pair<int, int>> pairs;
};

} // namespace kovwin::importer
