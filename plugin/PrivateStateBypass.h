#pragma once

#include <cstddef>
#include <optional>

// The bypass value in the private section JUCE's VST3 wrapper appends to a
// saved state ("JUCEPrivateData": a value tree of that type holding the bool
// property "Bypass"). The section comes from a host's project file, so it is
// read here rather than by JUCE's tree reader, which sizes memory from
// counts in the data and recurses into children as deep as the data nests.
//
// Accepts only the tree as JUCE writes it: the type name, properties with
// non-empty ASCII names and values of the sizes JUCE writes, no children,
// nothing after. "Bypass" is a bool (or an int, non-zero meaning on), once.
// Anything else, a section without "Bypass" included, gives no value. Never
// reads outside data[0, size) and never allocates. Any thread.
namespace kovwin {

std::optional<bool> readBypassFromPrivateState(const void* data, std::size_t size);

} // namespace kovwin
