#include "editor/LayoutXml.h"

#include <gtest/gtest.h>

namespace
{
juce::String nested(const juce::String& open, const juce::String& close, int levels)
{
    return "<Player>" + juce::String::repeatedString(open, levels) + juce::String::repeatedString(close, levels)
           + "</Player>";
}

TEST(LayoutXml, DeepNestingIsRefusedBeforeTheParserRecurses)
{
    const auto parsed = layout::parseLayoutXml(nested("<a>", "</a>", 50000));
    EXPECT_EQ(parsed.root, nullptr);
    EXPECT_TRUE(parsed.error.contains("nested")) << parsed.error;
}

TEST(LayoutXml, NestingUpToTheLimitParses)
{
    // The root is one level, so the limit leaves kMaxNestingDepth - 1 inside.
    EXPECT_NE(layout::parseLayoutXml(nested("<a>", "</a>", layout::kMaxNestingDepth - 1)).root, nullptr);
    EXPECT_EQ(layout::parseLayoutXml(nested("<a>", "</a>", layout::kMaxNestingDepth)).root, nullptr);
}

TEST(LayoutXml, DisguisedNestingIsCountedAsTheParserReadsIt)
{
    // Each opening the parser recurses into, dressed so that a scan which
    // only looks for "<", "</" and "/>" would count too few levels.
    const char* disguises[] = {
        "<a b=\"/>\">",           // "/>" inside a value
        "<a b='</a>'>",           // an end tag inside a value
        "<a <!-- x --> >",        // a comment between attributes
        "< a>",                   // space before the name
        "<a><![CDATA[</a>]]>",    // an end tag inside CDATA
        "<a><!-- </a> -->",       // an end tag inside a comment
        "<p><a b</x>",            // the parser takes the "<" after a broken attribute
        "<a><?pi </a> ?>",        // an end tag inside a processing instruction
    };
    for (const char* open : disguises)
    {
        const auto text = nested(open, "", 1000);
        EXPECT_GT(layout::elementNestingDepth(text, layout::kMaxNestingDepth), layout::kMaxNestingDepth) << open;
        EXPECT_EQ(layout::parseLayoutXml(text).root, nullptr) << open;
    }
}

TEST(LayoutXml, AmpersandMustStartAShortEntityReference)
{
    // The parser would jump from an unknown entity to the next ";" anywhere,
    // over any number of tags.
    const char* refused[] = { "<Player><Label 8=\"Drums & Bass\"/></Player>",
                              "<Player>&x </Player>; <a>",
                              "<Player><Label 8=\"&averyveryverylongname;\"/></Player>" };
    for (const char* text : refused)
    {
        EXPECT_EQ(layout::elementNestingDepth(text, layout::kMaxNestingDepth), layout::kMalformedNesting) << text;
        EXPECT_EQ(layout::parseLayoutXml(text).root, nullptr) << text;
    }

    const auto parsed = layout::parseLayoutXml("<Player><Label 8=\"Drums &amp; Bass &#233;\"/></Player>");
    ASSERT_NE(parsed.root, nullptr) << parsed.error;
    EXPECT_EQ(parsed.root->getChildElement(0)->getStringAttribute("8"), juce::String(L"Drums & Bass \u00e9"));
}

TEST(LayoutXml, DocumentTypeDeclarationsAreRefused)
{
    const auto parsed = layout::parseLayoutXml(
        "<!DOCTYPE Player [<!ENTITY a \"&a;&a;\">]><Player><Label 8=\"&a;\"/></Player>");
    EXPECT_EQ(parsed.root, nullptr);
    EXPECT_FALSE(parsed.error.isEmpty());
}

TEST(LayoutXml, ProcessingInstructionsPastThePrologAreRefused)
{
    // Text after an instruction inside an element would stall the parser;
    // a value or section that the parser reads as text cannot hide one.
    for (const char* text : { "<Player><?x?>a</Player>", "<Player> <!-- c --> <?x?> a</Player>",
                              "<Player><Label/>\n<?x y?>\ntext</Player>", "<Player><?x</Player>",
                              "<Player><Label 8=\"<![CDATA[\"/><?x?>a</Player>",
                              "<Player><!-- <?x?> --></Player>" })
    {
        const auto parsed = layout::parseLayoutXml(text);
        EXPECT_EQ(parsed.root, nullptr) << text;
        EXPECT_TRUE(parsed.error.contains("processing instructions")) << parsed.error;
    }

    const auto parsed = layout::parseLayoutXml(
        "<?xml version=\"1.0\"?>\n<!-- <?x?> --><?pi?>\n<Player><![CDATA[?>]]></Player>");
    ASSERT_NE(parsed.root, nullptr) << parsed.error;
    EXPECT_EQ(parsed.root->getAllSubText(), "?>");
}

TEST(LayoutXml, ParserErrorsComeBackAsText)
{
    for (const char* text : { "", "   ", "<Player>", "<Player x=\"1/>", "not xml" })
    {
        const auto parsed = layout::parseLayoutXml(text);
        EXPECT_EQ(parsed.root, nullptr) << text;
        EXPECT_FALSE(parsed.error.isEmpty()) << text;
    }
}

TEST(LayoutXml, BytesAreReadAsLatin1WhateverTheDeclarationSays)
{
    const char bytes[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Player website=\"caf\xe9\"/>";
    const auto parsed = layout::parseLayoutXml(layout::layoutTextFromBytes(bytes, sizeof(bytes) - 1));
    ASSERT_NE(parsed.root, nullptr) << parsed.error;
    EXPECT_EQ(parsed.root->getStringAttribute("website"), juce::String(L"caf\u00e9"));
}
} // namespace
