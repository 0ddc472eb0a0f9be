#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

// Readers for the value forms of player layout attributes. Layouts come from
// instrument files, so every reader accepts any text and returns a defined
// value: no overflow, no exception.
namespace layout
{

// Leading white space, an optional sign, then decimal digits up to the first
// other character; no digits give 0. Values beyond the int range saturate.
int readInteger(const juce::String& text);

// A decimal number with optional fraction and exponent; 0 when unreadable.
double readDecimal(const juce::String& text);

// True when the first character that is not white space is 1, t, T, y or Y.
bool readBool(const juce::String& text);

// Every hexadecimal digit of the text shifted into a 32-bit ARGB value;
// other characters are skipped, so only the last eight digits count.
std::uint32_t readHexColour(const juce::String& text);

// Two integers separated by the first comma; without a comma the second is 0.
struct IntPair
{
    int a = 0;
    int b = 0;
};
IntPair readPair(const juce::String& text);

// A colour written back as lower-case hexadecimal without leading zeros.
juce::String colourText(std::uint32_t argb);

// Attribute helpers: the form's reader applied to the attribute's text, or
// the given default when the attribute is absent.
int integerAttribute(const juce::XmlElement& element, const char* name, int absent);
bool boolAttribute(const juce::XmlElement& element, const char* name);

} // namespace layout
