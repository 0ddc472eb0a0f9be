// Feeds arbitrary bytes to the reader of the bypass in the VST3 wrapper's
// "JUCEPrivateData" section, as a host's project file may carry them. The
// sanitizers report any read outside the bytes; and whenever the reader finds
// a bypass, JUCE's own tree reader (safe on a tree the reader accepted: no
// children, every size within the bytes) must find the same one, so the
// reader never takes a section JUCE would read otherwise.
#include "plugin/PrivateStateBypass.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto bypass = kovwin::readBypassFromPrivateState(data, size);
    if (!bypass.has_value())
        return 0;
    const auto tree = juce::ValueTree::readFromData(data, size);
    if (!tree.hasType("JUCEPrivateData") || !tree.hasProperty("Bypass")
        || static_cast<bool>(tree.getProperty("Bypass")) != *bypass)
        std::abort();
    return 0;
}
