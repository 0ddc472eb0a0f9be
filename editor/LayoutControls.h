#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace layout
{

// The kinds of control a layout element can create, found from its element
// name compared without regard to case.
enum class ControlKind
{
    none,
    label,
    keyboard,
    knob,
    combo,
    button,
    fader,
    meter,
    vu
};

ControlKind controlKindOf(const juce::String& elementName);

// True for the element that holds the layout's images.
bool isImagesElement(const juce::String& elementName);

// The JUCE colour IDs a layout can set, in the order they are read; each is
// set by the attribute named by the decimal value of (ID + 100).
constexpr int kColourAttributeOffset = 100;
extern const std::array<int, 15> kLayoutColourIds;

// The attribute values a control keeps as its component properties, keyed by
// attribute name, for a control of the given kind made from element.
juce::NamedValueSet controlProperties(const juce::XmlElement& element, ControlKind kind);

} // namespace layout
