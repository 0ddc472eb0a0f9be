#include "editor/LayoutValues.h"

#include "editor/DecimalText.h"

#include <cmath>
#include <limits>

namespace layout
{

namespace
{
bool isCWhiteSpace(juce::juce_wchar c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
} // namespace

int readInteger(const juce::String& text)
{
    auto p = text.getCharPointer();
    while (isCWhiteSpace(*p))
        ++p;

    bool negative = false;
    if (*p == '-' || *p == '+')
    {
        negative = *p == '-';
        ++p;
    }

    // Accumulate the magnitude with a ceiling just past the int range, so a
    // long run of digits saturates instead of overflowing.
    constexpr std::int64_t ceiling = std::int64_t(std::numeric_limits<int>::max()) + 1;
    std::int64_t magnitude = 0;
    while (*p >= '0' && *p <= '9')
    {
        magnitude = std::min(ceiling, magnitude * 10 + (*p - '0'));
        ++p;
    }

    const std::int64_t value = negative ? -magnitude : magnitude;
    return int(juce::jlimit<std::int64_t>(std::numeric_limits<int>::min(),
                                          std::numeric_limits<int>::max(), value));
}

double readDecimal(const juce::String& text)
{
    // "nan" reads as a number; a NaN font height would pass JUCE's limits,
    // so it counts as unreadable (0) like any other non-number.
    const double value = readDecimalText(text.getCharPointer());
    return std::isnan(value) ? 0.0 : value;
}

bool readBool(const juce::String& text)
{
    const auto first = text.trimStart()[0];
    return first == '1' || first == 't' || first == 'T' || first == 'y' || first == 'Y';
}

std::uint32_t readHexColour(const juce::String& text)
{
    return std::uint32_t(text.getHexValue32());
}

IntPair readPair(const juce::String& text)
{
    const int comma = text.indexOfChar(',');
    if (comma < 0)
        return { readInteger(text), 0 };
    return { readInteger(text.substring(0, comma)), readInteger(text.substring(comma + 1)) };
}

juce::String colourText(std::uint32_t argb)
{
    return juce::String::toHexString(juce::int64(argb));
}

int integerAttribute(const juce::XmlElement& element, const char* name, int absent)
{
    return element.hasAttribute(name) ? readInteger(element.getStringAttribute(name)) : absent;
}

bool boolAttribute(const juce::XmlElement& element, const char* name)
{
    return readBool(element.getStringAttribute(name));
}

} // namespace layout
