/*
 * Turns layout XML elements into control kinds and into the property sets their components keep.
 * controlKindOf matches an element name against a fixed table. controlProperties reads the
 * element's numbered attributes with the LayoutValues readers, keeps some of them only for certain
 * kinds, fills in defaults for the font name and height, and rewrites colours as normalised
 * hexadecimal text.
 */
#include "editor/LayoutControls.h"

#include "editor/LayoutValues.h"

#include <juce_audio_utils/juce_audio_utils.h>

namespace layout
{

ControlKind controlKindOf(const juce::String& name)
{
    // The first case-insensitive match wins, so "KNOB" gives knob.
    static const std::pair<const char*, ControlKind> kinds[] = {
        { "Label", ControlKind::label }, { "keyboard", ControlKind::keyboard }, { "knob", ControlKind::knob },
        { "Combo", ControlKind::combo }, { "Button", ControlKind::button },     { "fader", ControlKind::fader },
        { "meter", ControlKind::meter }, { "vu", ControlKind::vu },
    };
    for (const auto& [text, kind] : kinds)
        if (name.equalsIgnoreCase(text))
            return kind;
    return ControlKind::none;
}

bool isImagesElement(const juce::String& name)
{
    return name.equalsIgnoreCase("Images");
}

const std::array<int, 15> kLayoutColourIds = {
    juce::Slider::rotarySliderOutlineColourId,
    juce::Slider::rotarySliderFillColourId,
    juce::TextButton::buttonColourId,
    juce::TextButton::buttonOnColourId,
    juce::Label::textColourId,
    juce::MidiKeyboardComponent::whiteNoteColourId,
    juce::MidiKeyboardComponent::blackNoteColourId,
    juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId,
    juce::MidiKeyboardComponent::keyDownOverlayColourId,
    juce::MidiKeyboardComponent::keySeparatorLineColourId,
    juce::ComboBox::textColourId,
    juce::ComboBox::outlineColourId,
    juce::ComboBox::buttonColourId,
    juce::ComboBox::arrowColourId,
    juce::ComboBox::backgroundColourId,
};

namespace
{
constexpr int kNoImage = -1;
constexpr int kDefaultNoteNumber = 60;
constexpr double kDefaultFontHeight = 12.0;
const char* const kDefaultFontName = "<Sans-Serif>";

// Knobs and buttons keep "1" only when it was given. Faders, meters and vu keep it even when it is
// absent, as -1. No other kind keeps it.
bool storesImageId(ControlKind kind, int imageId)
{
    switch (kind)
    {
    case ControlKind::knob:
    case ControlKind::button:
        return imageId != kNoImage;
    case ControlKind::fader:
    case ControlKind::meter:
    case ControlKind::vu:
        return true;
    default:
        return false;
    }
}
} // namespace

juce::NamedValueSet controlProperties(const juce::XmlElement& element, ControlKind kind)
{
    juce::NamedValueSet properties;
    auto text = [&element](const char* name) { return element.getStringAttribute(name); };

    // An absent "1" gives kNoImage. Text that is present but not a number reads as 0.
    const int imageId = integerAttribute(element, "1", kNoImage);
    if (storesImageId(kind, imageId))
        properties.set("1", imageId);

    if (element.hasAttribute("2"))
    {
        const int controlId = readInteger(text("2"));
        // A negative reading keeps the original text, so "-5" is stored as the string "-5" and not
        // as a number.
        properties.set("2", controlId >= 0 ? juce::var(controlId) : juce::var(text("2")));
    }

    // Always stored: an absent attribute reads as empty text, and that gives false.
    properties.set("3", boolAttribute(element, "3"));
    if (text("4").isNotEmpty())
        properties.set("4", text("4"));
    if (kind == ControlKind::label)
        properties.set("5", readInteger(text("5")));
    properties.set("6", element.getStringAttribute("6", kDefaultFontName));
    // Unreadable text that is present gives 0 here, not the 12.0 default.
    properties.set("7", element.hasAttribute("7") ? readDecimal(text("7")) : kDefaultFontHeight);
    properties.set("8", text("8"));
    // An absent attribute and "-1" both leave the property unset.
    if (element.hasAttribute("9") && text("9") != "-1")
        properties.set("9", text("9"));
    if (kind == ControlKind::button && text("10").isNotEmpty())
    {
        const int note = readInteger(text("10"));
        // A note reading 0, for example from "x", becomes 60.
        properties.set("10", note == 0 ? kDefaultNoteNumber : note);
    }
    // An absent or unreadable value reads 0 and stores nothing.
    if (const int frames = readInteger(text("11")); frames != 0)
        properties.set("11", frames);

    for (const int colourId : kLayoutColourIds)
    {
        const juce::String name(colourId + kColourAttributeOffset);
        if (text(name.toRawUTF8()).isNotEmpty())
            properties.set(name, colourText(readHexColour(text(name.toRawUTF8()))));
    }
    return properties;
}

} // namespace layout
