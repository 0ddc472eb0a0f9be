#pragma once

#include <juce_core/juce_core.h>

namespace layout
{

// The item texts a layout combo box with this control ID lists, item IDs 1,
// 2, ... in order; empty for an ID without a list. The editor stores the
// selected item's index (item ID - 1) in the setting the control ID names.
juce::StringArray comboItemsFor(int controlId);

} // namespace layout
