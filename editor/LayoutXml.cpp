#include "editor/LayoutXml.h"

#include <vector>

namespace layout
{

juce::String layoutTextFromBytes(const char* bytes, std::size_t size)
{
    std::vector<juce::juce_wchar> wide;
    wide.reserve(size + 1);
    for (std::size_t i = 0; i < size && bytes[i] != 0; ++i)
        wide.push_back(juce::juce_wchar(static_cast<unsigned char>(bytes[i])));
    wide.push_back(0);
    return juce::String(juce::CharPointer_UTF32(wide.data()));
}

namespace
{
using Cursor = juce::String::CharPointerType;

bool startsWith(Cursor p, const char* text)
{
    for (; *text != 0; ++text, ++p)
        if (*p != juce::juce_wchar(static_cast<unsigned char>(*text)))
            return false;
    return true;
}

// Advances past the first occurrence of terminator; to the end when absent.
Cursor skipPast(Cursor p, const char* terminator)
{
    for (; !p.isEmpty(); ++p)
        if (startsWith(p, terminator))
        {
            for (auto* t = terminator; *t != 0; ++t)
                ++p;
            return p;
        }
    return p;
}

bool isNameChar(juce::juce_wchar c)
{
    if (c < 160)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
               || c == '-' || c == ':' || c == '.';
    return juce::CharacterFunctions::isLetterOrDigit(c);
}

Cursor skipName(Cursor p)
{
    while (isNameChar(*p))
        ++p;
    return p;
}

// The parser's notion of white space between tokens: it also passes over
// comments and processing instructions there.
Cursor skipSpace(Cursor p)
{
    for (;;)
    {
        while (juce::CharacterFunctions::isWhitespace(*p))
            ++p;
        if (startsWith(p, "<!--"))
            p = skipPast(p + 4, "-->");
        else if (startsWith(p, "<?"))
            p = skipPast(p + 2, "?>");
        else
            return p;
    }
}

constexpr int kMaxEntityLength = 12;

// An entity reference must be "&", a few letters, digits or "#", then ";".
// The parser jumps from an unknown entity to the next ";" wherever it is,
// which could carry it over tags this scan would otherwise count, so any
// other use of "&" makes the text malformed.
bool skipEntity(Cursor& p)
{
    auto q = p + 1;
    int length = 0;
    while (length <= kMaxEntityLength && (*q == '#' || (*q < 128 && juce::CharacterFunctions::isLetterOrDigit(*q))))
    {
        ++q;
        ++length;
    }
    if (length == 0 || length > kMaxEntityLength || *q != ';')
        return false;
    p = q + 1;
    return true;
}

enum class TagEnd
{
    leaf,  // ends without children: "/>", or an error that stops the element
    open,  // ">": children follow
    malformed
};

// From just after "<": passes one start tag the way the parser reads it.
TagEnd skipStartTag(Cursor& p)
{
    if (!isNameChar(*p))
        p = skipSpace(p);
    if (!isNameChar(*p))
        return TagEnd::leaf;
    p = skipName(p);

    for (;;)
    {
        p = skipSpace(p);
        if (startsWith(p, "/>"))
        {
            p += 2;
            return TagEnd::leaf;
        }
        if (*p == '>')
        {
            ++p;
            return TagEnd::open;
        }
        if (!isNameChar(*p))
            return TagEnd::leaf;
        p = skipSpace(skipName(p));
        if (*p != '=')
        {
            if (!p.isEmpty())
                ++p; // the parser has taken this character
            return TagEnd::leaf;
        }
        p = skipSpace(p + 1);
        const auto quote = *p;
        if (quote != '"' && quote != '\'')
            return TagEnd::leaf;
        for (++p; *p != quote; )
        {
            if (p.isEmpty())
                return TagEnd::leaf;
            if (*p == '&')
            {
                if (!skipEntity(p))
                    return TagEnd::malformed;
            }
            else
                ++p;
        }
        ++p;
    }
}
} // namespace

int elementNestingDepth(const juce::String& text, int limit)
{
    int depth = 0;
    int deepest = 0;
    auto p = text.getCharPointer();
    while (!p.isEmpty() && deepest <= limit)
    {
        if (*p == '&')
        {
            if (!skipEntity(p))
                return kMalformedNesting;
            continue;
        }
        if (*p != '<')
        {
            ++p;
            continue;
        }
        if (startsWith(p, "<!--"))
            p = skipPast(p + 4, "-->");
        else if (startsWith(p, "<?"))
            p = skipPast(p + 2, "?>");
        else if (startsWith(p, "<![CDATA["))
            p = skipPast(p + 9, "]]>");
        else if (startsWith(p, "</"))
        {
            depth = std::max(0, depth - 1);
            p = skipPast(p, ">");
        }
        else
        {
            ++p;
            const auto end = skipStartTag(p);
            if (end == TagEnd::malformed)
                return kMalformedNesting;
            deepest = std::max(deepest, depth + 1);
            if (end == TagEnd::open)
                ++depth;
        }
    }
    return deepest;
}

namespace
{
bool hasDocumentType(const juce::String& text)
{
    return text.containsIgnoreCase("<!DOCTYPE") || text.containsIgnoreCase("<!ENTITY");
}

// JUCE's parser loops for ever on a processing instruction followed by text
// inside an element ("<a><?x?>b</a>"): it passes over the instruction as
// white space, finds text, steps back to the instruction to read that text
// and stops at its "<" again. A layout has no use for processing instructions
// past the prolog, so the text is refused when "<?" stands anywhere after it,
// even inside a comment, a CDATA section or an attribute value: telling those
// apart the way the parser does would take its whole tokenizer, and no
// layout needs those two characters there.
bool hasInstructionPastProlog(const juce::String& text)
{
    return skipSpace(text.getCharPointer()).indexOf(juce::CharPointer_ASCII("<?")) >= 0;
}
} // namespace

ParsedXml parseLayoutXml(const juce::String& text)
{
    ParsedXml result;
    const int depth = elementNestingDepth(text, kMaxNestingDepth);
    if (depth == kMalformedNesting)
    {
        result.error = "illegal use of the & character";
        return result;
    }
    if (depth > kMaxNestingDepth)
    {
        result.error = "elements nested more than " + juce::String(kMaxNestingDepth) + " levels deep";
        return result;
    }
    if (hasDocumentType(text))
    {
        result.error = "document type declarations are not supported";
        return result;
    }
    if (hasInstructionPastProlog(text))
    {
        result.error = "processing instructions inside elements are not supported";
        return result;
    }

    juce::XmlDocument document(text);
    result.root = document.getDocumentElement();
    if (result.root == nullptr)
        result.error = document.getLastParseError();
    // JUCE gives no description for a text without any element.
    if (result.root == nullptr && result.error.isEmpty())
        result.error = "no XML element found";
    return result;
}

} // namespace layout
