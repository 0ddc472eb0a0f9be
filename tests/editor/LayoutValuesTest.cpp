/*
 * Checks the layout text readers against fixed inputs. Integers read like atoi but clamp to the
 * int range. Booleans depend only on the first non-blank character. Hex colours keep only the last
 * eight hex digits. Pairs split at the first comma. Decimals match juce::String::getDoubleValue
 * bit for bit, except that NaN becomes 0.0. Each test calls one layout function on literal text,
 * so the tests share no state.
 */
#include "editor/LayoutValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// One row of the parameterised table: the text given to readInteger and the int it must return.
struct IntegerCase
{
    const char* text;
    int expected;
};

class LayoutIntegerTest : public ::testing::TestWithParam<IntegerCase>
{
};

TEST_P(LayoutIntegerTest, ReadsLikeAtoiWithSaturation)
{
    EXPECT_EQ(layout::readInteger(GetParam().text), GetParam().expected) << GetParam().text;
}

// "7b" and "1.9" stop at the first non-digit, and "- 5" reads 0 because the sign must touch the
// digits. "2147483648" is one past INT_MAX and saturates to it rather than wrapping, as does any
// longer run of digits; the negative side clamps to INT_MIN the same way.
INSTANTIATE_TEST_SUITE_P(
    ValueForms, LayoutIntegerTest,
    ::testing::Values(IntegerCase{ "42", 42 }, IntegerCase{ "  \t\n-17", -17 }, IntegerCase{ "+8", 8 },
                      IntegerCase{ "7b", 7 }, IntegerCase{ "07", 7 }, IntegerCase{ "", 0 },
                      IntegerCase{ "abc", 0 }, IntegerCase{ "- 5", 0 }, IntegerCase{ "1.9", 1 },
                      IntegerCase{ "2147483647", std::numeric_limits<int>::max() },
                      IntegerCase{ "2147483648", std::numeric_limits<int>::max() },
                      IntegerCase{ "99999999999999999999999999", std::numeric_limits<int>::max() },
                      IntegerCase{ "-2147483648", std::numeric_limits<int>::min() },
                      IntegerCase{ "-99999999999999999999999999", std::numeric_limits<int>::min() }));

// "10" is true and "-1" is false, so the numeric value does not matter: only the leading character
// after whitespace is checked against 1, t or y in either case.
TEST(LayoutValueForms, BoolIsTrueOnlyForLeadingOneTOrY)
{
    for (const char* yes : { "1", "t", "True", " yes", "\tY", "10" })
        EXPECT_TRUE(layout::readBool(yes)) << yes;
    for (const char* no : { "", "0", "false", "no", "x1", "-1" })
        EXPECT_FALSE(layout::readBool(no)) << no;
}

// "1ffffffff" has nine digits, and only the last eight survive, giving 0xffffffff. "#", spaces,
// "-" and "zz" are skipped rather than ending the read, so "12 34-zz56" still gives 0x123456.
TEST(LayoutValueForms, HexColourKeepsTheLastEightDigitsAndSkipsOtherCharacters)
{
    EXPECT_EQ(layout::readHexColour("ffffffff"), 0xffffffffu);
    EXPECT_EQ(layout::readHexColour("ff0000"), 0x00ff0000u);
    EXPECT_EQ(layout::readHexColour("#FF00FF00"), 0xff00ff00u);
    EXPECT_EQ(layout::readHexColour("12 34-zz56"), 0x123456u);
    EXPECT_EQ(layout::readHexColour("1ffffffff"), 0xffffffffu);
    EXPECT_EQ(layout::readHexColour(""), 0u);
}

// There is no padding to eight digits, so 0x000000ff prints as "ff" and zero as "0".
TEST(LayoutValueForms, ColourTextIsLowerCaseWithoutLeadingZeros)
{
    EXPECT_EQ(layout::colourText(0xff00ff00u), "ff00ff00");
    EXPECT_EQ(layout::colourText(0x000000ffu), "ff");
    EXPECT_EQ(layout::colourText(0u), "0");
}

// A missing half reads as 0 (",7" gives 0 and 7). Anything after a second comma is ignored. Each
// half saturates like readInteger.
TEST(LayoutValueForms, PairSplitsAtTheFirstComma)
{
    const struct
    {
        const char* text;
        int a, b;
    } cases[] = { { "36,95", 36, 95 }, { "40", 40, 0 }, { "-40, 3", -40, 3 }, { ",7", 0, 7 },
                  { "1,2,3", 1, 2 }, { "", 0, 0 }, { "99999999999,-99999999999", std::numeric_limits<int>::max(),
                                                     std::numeric_limits<int>::min() } };
    for (const auto& c : cases)
    {
        const auto pair = layout::readPair(c.text);
        EXPECT_EQ(pair.a, c.a) << c.text;
        EXPECT_EQ(pair.b, c.b) << c.text;
    }
}

// memcmp compares the bytes rather than using ==, so +0.0 and -0.0 count as different here. Where
// JUCE yields NaN, readDecimal must return 0.0 instead.
TEST(LayoutValueForms, DecimalReadsEverySaneTextAsJuceDoes)
{
    // Texts whose exponent JUCE's reader can hold: the same value, bit for
    // bit (the sign of zero included).
    const char* sane[] = { "12", " 1.5e1", "\t-0.25", "+7", "7b", "0012.50", "0.000123", ".5", "5.", "-.5", "-0",
                           "-0.0", "1e", "1e+", "2E-3", "1.5e308", "1.8e308", "4.9e-324", "1e-400", "1e400",
                           "-1e400", "123456789012345678901234", "0.123456789012345678901234",
                           "99999999999999999999e-5", "1e2147483647x", "1.7976931348623157e308",
                           "2.2250738585072014e-308", "abc", "", ".", "-", "e5", "0e5", "nan", "NaN", "inf",
                           "-Infinity", "n", "i", "12 34" };
    for (const char* text : sane)
    {
        const double expected = juce::String(text).getDoubleValue();
        const double value = layout::readDecimal(text);
        if (std::isnan(expected))
            EXPECT_EQ(value, 0.0) << text;
        else
            EXPECT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << text << ": " << value << " for " << expected;
    }
}

// "1.5e1333…" overflows to infinity and its negative-exponent twin underflows to 0. In "1e999…-5"
// the trailing "-5" is not part of the number. Leading zeros in "e+000…2" still read as exponent
// 2, so 0.5e2 gives 50.
TEST(LayoutValueForms, DecimalExponentsPastAnIntSaturate)
{
    const double infinity = std::numeric_limits<double>::infinity();
    const struct
    {
        const char* text;
        double expected;
    } cases[] = { { "1.5e133333333333333333333333", infinity },
                  { "-1.5e133333333333333333333333", -infinity },
                  { "1.5e-133333333333333333333333", 0.0 },
                  { "1e99999999999999999999999999999999999999-5", infinity },
                  { "0.5e+00000000000000000000000000000000000000002", 50.0 } };
    for (const auto& c : cases)
        EXPECT_EQ(layout::readDecimal(c.text), c.expected) << c.text;
}
} // namespace
