#pragma once

#include <juce_core/juce_core.h>

// Reads a decimal number from hostile text (layouts come from instrument
// files) the way juce::String::getDoubleValue reads it on Linux: leading
// white space, an optional sign, "nan" or "inf" in any case, digits with an
// optional point (only the first 18 significant digits count) and an optional
// exponent. JUCE accumulates the exponent's digits in an int, which a long
// run of digits overflows (undefined behaviour); here the exponent saturates
// far beyond the range of a double, so such texts read as infinity or zero.
// Text that is not a number reads as 0. Any thread; allocates nothing.
double readDecimalText(juce::String::CharPointerType text) noexcept;
