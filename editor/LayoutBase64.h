#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace layout
{

// Largest image file a layout may carry. Layout images are panel pictures,
// knob strips and meters; anything near this size is not a real layout.
constexpr std::size_t kMaxEncodedFileBytes = std::size_t(64) << 20;

// Reads the base-64 form that juce::MemoryBlock::toBase64Encoding writes: a
// decimal byte count, a full stop, then six-bit groups least significant bit
// first in the alphabet ".A-Za-z0-9+", characters outside "+".."z" skipped
// (so line breaks and indentation may stand in the text).
//
// Unlike MemoryBlock::fromBase64Encoding it does not trust the count: it
// must be above 0, no larger than the characters after the full stop carry,
// and at most kMaxEncodedFileBytes. Returns false, leaving out untouched, for
// anything else.
bool decodeBase64(const juce::String& text, juce::MemoryBlock& out);

} // namespace layout
