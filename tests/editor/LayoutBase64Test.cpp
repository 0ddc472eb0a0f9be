#include "editor/LayoutBase64.h"

#include <gtest/gtest.h>

namespace
{
juce::MemoryBlock patternBytes(size_t size)
{
    juce::MemoryBlock block(size);
    for (size_t i = 0; i < size; ++i)
        static_cast<juce::uint8*>(block.getData())[i] = juce::uint8((i * 37 + 11) & 0xff);
    return block;
}

TEST(LayoutBase64, DecodesWhatJuceEncodesForEverySizeRemainder)
{
    for (size_t size : { 1, 2, 3, 4, 5, 6, 255, 1000 })
    {
        const auto original = patternBytes(size);
        juce::MemoryBlock decoded;
        ASSERT_TRUE(layout::decodeBase64(original.toBase64Encoding(), decoded)) << size;
        EXPECT_EQ(decoded, original) << size;
    }
}

TEST(LayoutBase64, SkipsLineBreaksAndIndentationBetweenSymbols)
{
    const auto original = patternBytes(300);
    const auto encoded = original.toBase64Encoding();
    const int dot = encoded.indexOfChar('.');
    juce::String wrapped = "\n    " + encoded.substring(0, dot + 1);
    for (int i = dot + 1; i < encoded.length(); i += 40)
        wrapped << "\r\n      " << encoded.substring(i, i + 40);
    wrapped << "\n  ";

    juce::MemoryBlock decoded;
    ASSERT_TRUE(layout::decodeBase64(wrapped, decoded));
    EXPECT_EQ(decoded, original);
}

TEST(LayoutBase64, RefusesLengthsTheTextCannotCarry)
{
    const juce::String cases[] = {
        "-1.AAAA",                     // negative count
        "0.AAAA",                      // nothing to decode
        "1000000000.AAAA",             // a gigabyte from four symbols
        "4.AAAAA",                     // five symbols carry three bytes
        "99999999999999999999.AAAA",   // beyond the int range
        "67108865." + juce::String::repeatedString("A", 89478488), // one byte over the cap
        "AAAA",                        // no full stop
        ".AAAA",                       // no count
        "",
    };
    for (const auto& text : cases)
    {
        juce::MemoryBlock decoded("keep", 4);
        EXPECT_FALSE(layout::decodeBase64(text, decoded)) << text.substring(0, 30);
        EXPECT_EQ(decoded, juce::MemoryBlock("keep", 4)) << "a refused text leaves the output alone";
    }
}

TEST(LayoutBase64, CountsInRangeSymbolsOutsideTheAlphabetAsZero)
{
    // "-" and "/" lie between "+" and "z" but are not symbols: they stand for
    // 0 like ".", while characters outside the range are skipped.
    juce::MemoryBlock withOddSymbols, withDots;
    ASSERT_TRUE(layout::decodeBase64("3.B-/A", withOddSymbols));
    ASSERT_TRUE(layout::decodeBase64("3.B..A", withDots));
    EXPECT_EQ(withOddSymbols, withDots);

    juce::MemoryBlock reference;
    reference.fromBase64Encoding("3.B..A");
    EXPECT_EQ(withDots, reference);
}
} // namespace
