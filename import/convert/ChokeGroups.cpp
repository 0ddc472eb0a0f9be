/*
 * Keeps a union-find over source choke groups: addSilencing joins the two groups and records the
 * pair, and the look-ups read each set through its root.
 */
#include "import/convert/ChokeGroups.h"

namespace kovwin::importer {

void ChokeGroups::addSilencing(int group, int silencedBy)
{
    pairs.emplace(group, silencedBy);
    parent.emplace(group, group);
    parent.emplace(silencedBy, silencedBy);
    const int a = root(group);
    const int b = root(silencedBy);
    if (a != b)
        parent[a] = b;
}

int ChokeGroups::root(int group) const
{
    int top = group;
    // First walks up to the root, then walks the path again, pointing each entry straight at the
    // root.
    for (auto it = parent.find(top); it != parent.end() && it->second != top; it = parent.find(top))
        top = it->second;
    for (auto it = parent.find(group); it != parent.end() && it->second != top; it = parent.find(group)) {
        group = it->second;
        it->second = top;
    }
    return top;
}

std::map<int, int> ChokeGroups::engineNumbers() const
{
    std::map<int, int> numberOfRoot;
    // Roots are numbered 1, 2, ... in ascending order of the root's group number, and each group
    // then takes its root's number.
    for (const auto& [group, up] : parent)
        if (group == up)
            numberOfRoot.emplace(group, static_cast<int>(numberOfRoot.size()) + 1);
    std::map<int, int> numbers;
    for (const auto& entry : parent)
        numbers.emplace(entry.first, numberOfRoot[root(entry.first)]);
    return numbers;
}

std::vector<std::set<int>> ChokeGroups::inexact() const
{
    std::map<int, std::set<int>> members;
    for (const auto& entry : parent)
        members[root(entry.first)].insert(entry.first);
    // Every pair lies inside one set; a set is exact when it holds all n * n.
    std::map<int, std::size_t> pairCount;
    // pairs is a set, so duplicates count once. Example: groups 1 and 2 with pairs (1,2) and (2,1)
    // count 2 of 4, so the set stays inexact until (1,1) and (2,2) are added too.
    for (const auto& pair : pairs)
        ++pairCount[root(pair.first)];
    std::vector<std::set<int>> result;
    for (const auto& [top, set] : members)
        if (pairCount[top] != set.size() * set.size())
            result.push_back(set);
    return result;
}

} // namespace kovwin::importer
