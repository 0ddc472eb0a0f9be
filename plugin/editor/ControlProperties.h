#pragma once

#include "editor/LayoutValues.h"

#include <juce_gui_basics/juce_gui_basics.h>

// What the editor reads from a panel control's properties (set from its
// layout element by the panel builder).
namespace panel {

// A note button's name while a host note is shown on it: its state change
// is then not played again.
inline constexpr const char* kReflectingName = "reflecting";

// The control ID ("2"): an integer, a text (a link) or nothing.
inline juce::var idProperty(const juce::Component& control)
{
    return control.getProperties()["2"];
}

// The group selection text ("9"), empty when absent.
inline juce::String selectionText(const juce::Component& control)
{
    return control.getProperties()["9"].toString();
}

// An integer property, 0 when absent.
inline int integerProperty(const juce::Component& control, const char* key)
{
    const auto* value = control.getProperties().getVarPointer(key);
    return value == nullptr ? 0 : layout::readInteger(value->toString());
}

// The control ID as an integer, 0 when absent.
inline int controlId(const juce::Component& control)
{
    return integerProperty(control, "2");
}

// A note button's note ("10"), 0 when the layout gives none (the panel
// builder stores a layout's 0 as the default note, so 0 is never a note).
inline int noteNumber(const juce::Component& button)
{
    return integerProperty(button, "10");
}

} // namespace panel
