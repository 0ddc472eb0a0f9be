#include "editor/LayoutValues.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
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

TEST(LayoutValueForms, BoolIsTrueOnlyForLeadingOneTOrY)
{
    for (const char* yes : { "1", "t", "True", " yes", "\tY", "10" })
        EXPECT_TRUE(layout::readBool(yes)) << yes;
    for (const char* no : { "", "0", "false", "no", "x1", "-1" })
        EXPECT_FALSE(layout::readBool(no)) << no;
}

TEST(LayoutValueForms, HexColourKeepsTheLastEightDigitsAndSkipsOtherCharacters)
{
    EXPECT_EQ(layout::readHexColour("ffffffff"), 0xffffffffu);
    EXPECT_EQ(layout::readHexColour("ff0000"), 0x00ff0000u);
    EXPECT_EQ(layout::readHexColour("#FF00FF00"), 0xff00ff00u);
    EXPECT_EQ(layout::readHexColour("12 34-zz56"), 0x123456u);
    EXPECT_EQ(layout::readHexColour("1ffffffff"), 0xffffffffu);
    EXPECT_EQ(layout::readHexColour(""), 0u);
}

TEST(LayoutValueForms, ColourTextIsLowerCaseWithoutLeadingZeros)
{
    EXPECT_EQ(layout::colourText(0xff00ff00u), "ff00ff00");
    EXPECT_EQ(layout::colourText(0x000000ffu), "ff");
    EXPECT_EQ(layout::colourText(0u), "0");
}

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

TEST(LayoutValueForms, DecimalReadsFractionAndExponent)
{
    EXPECT_DOUBLE_EQ(layout::readDecimal("12"), 12.0);
    EXPECT_DOUBLE_EQ(layout::readDecimal(" 1.5e1"), 15.0);
    EXPECT_DOUBLE_EQ(layout::readDecimal("abc"), 0.0);
    EXPECT_DOUBLE_EQ(layout::readDecimal("nan"), 0.0);
}
} // namespace
