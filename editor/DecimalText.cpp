#include "editor/DecimalText.h"

#include <array>
#include <charconv>
#include <algorithm>
#include <cstdint>
#include <limits>

namespace
{
// Digits that take part in the value; later ones are dropped (integer digits
// then only raise the exponent).
constexpr int kSignificantDigits = 18;
// An exponent beyond either end of a double's range gives infinity or zero;
// counting stops well past it and long before any overflow.
constexpr std::int64_t kExponentCeiling = 100000;

bool matchesWord(juce::String::CharPointerType text, const char* word)
{
    for (; *word != '\0'; ++word, ++text)
        if (juce::CharacterFunctions::toLowerCase(*text) != juce::juce_wchar(*word))
            return false;
    return true;
}
} // namespace

double readDecimalText(juce::String::CharPointerType text) noexcept
{
    constexpr double infinity = std::numeric_limits<double>::infinity();
    text = text.findEndOfWhitespace();

    // Sign, digits, point and a signed exponent of at most five digits.
    std::array<char, kSignificantDigits + 16> buffer{};
    std::size_t length = 0;
    bool negative = false;
    if (*text == '-' || *text == '+')
    {
        negative = *text == '-';
        if (negative)
            buffer[length++] = '-';
        ++text;
    }
    if (matchesWord(text, "nan"))
        return std::numeric_limits<double>::quiet_NaN();
    if (matchesWord(text, "inf"))
        return negative ? -infinity : infinity;

    int digits = 0;
    std::int64_t extraExponent = 0;
    bool pointFound = false, leadingZeros = false;
    for (;; ++text)
    {
        const juce::juce_wchar c = *text;
        if (c >= '0' && c <= '9')
        {
            if (digits >= kSignificantDigits)
            {
                if (!pointFound)
                    extraExponent = std::min(extraExponent + 1, kExponentCeiling);
                continue;
            }
            if (!pointFound && digits == 0 && c == '0')
            {
                leadingZeros = true;
                continue;
            }
            buffer[length++] = char(c);
            ++digits;
        }
        else if (c == '.' && !pointFound)
        {
            buffer[length++] = '.';
            pointFound = true;
        }
        else
        {
            break;
        }
    }
    if (!leadingZeros && digits == 0)
        return 0.0;

    std::int64_t exponent = extraExponent;
    if (*text == 'e' || *text == 'E')
    {
        auto p = text + 1;
        bool exponentNegative = false;
        if (*p == '-' || *p == '+')
        {
            exponentNegative = *p == '-';
            ++p;
        }
        std::int64_t written = 0;
        for (; *p >= '0' && *p <= '9'; ++p)
            written = std::min(written * 10 + (*p - '0'), kExponentCeiling);
        exponent += exponentNegative ? -written : written;
    }
    if (exponent < std::numeric_limits<double>::min_exponent10 - 1)
        return negative ? -0.0 : 0.0;
    if (exponent > std::numeric_limits<double>::max_exponent10 + 1)
        return negative ? -infinity : infinity;
    if (exponent != 0)
    {
        const auto end = std::to_chars(buffer.data() + length + 1, buffer.data() + buffer.size(), exponent).ptr;
        buffer[length] = 'e';
        length = std::size_t(end - buffer.data());
    }

    // JUCE hands the same text to the C library's strtod in the "C" locale;
    // from_chars reads it the same way, whatever the process's locale.
    // strtod's answer past a double's range is infinity or zero: with at most
    // 18 digits the exponent's sign tells which.
    double value = 0.0;
    const auto read = std::from_chars(buffer.data(), buffer.data() + length, value);
    if (read.ec == std::errc::result_out_of_range)
        return exponent > 0 ? (negative ? -infinity : infinity) : (negative ? -0.0 : 0.0);
    return read.ec == std::errc() ? value : 0.0;
}
