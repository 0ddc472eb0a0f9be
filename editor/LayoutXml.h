#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>
#include <string>

namespace layout
{

// Deepest element nesting a layout may have. Layouts are two or three levels
// deep; the parser recurses once per level, so a hostile file nested tens of
// thousands of levels deep would overflow the stack.
constexpr int kMaxNestingDepth = 256;

// The layout text as the editor reads it: every byte one character
// (ISO 8859-1), whatever an XML declaration says.
juce::String layoutTextFromBytes(const char* bytes, std::size_t size);

// Depth of the deepest element of an XML text, found by a scan that reads
// tags, comments, CDATA sections and attribute values the way JUCE's parser
// does, so it never counts fewer levels than the parser will recurse into.
// Stops counting once the depth passes limit. Returns kMalformedNesting for a
// "&" that is not a short entity reference (the parser could skip from it
// over any amount of text).
constexpr int kMalformedNesting = -1;
int elementNestingDepth(const juce::String& text, int limit);

struct ParsedXml
{
    std::unique_ptr<juce::XmlElement> root; // null when the text was rejected
    juce::String error;                     // the reason when root is null
};

// Parses a layout text with JUCE's XML parser after checking its nesting
// depth. Document type declarations are refused: a layout has no use for
// them, and their entities can expand without bound or recursively. So are
// processing instructions after the prolog, which can stall the parser.
ParsedXml parseLayoutXml(const juce::String& text);

} // namespace layout
