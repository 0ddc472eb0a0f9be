/*
 * Tests how the layout editor reads a player layout. PlayerLayoutDocument::read turns XML text
 * into a status, a size, a website and a root element. The layout helpers then sort each child
 * element by its tag, turn its attributes into typed control properties, and decode base64 PNG
 * image elements. The default-layout test runs that whole chain on the built-in panel. The other
 * tests pin each helper with tables of input against expected output, covering defaults, tag names
 * in any case and malformed values.
 */
#include "data/engine/DefaultPlayerLayout.h"
#include "plugin/editor/ControlModel.h"
#include "editor/LayoutComboItems.h"
#include "editor/LayoutControls.h"
#include "editor/LayoutValues.h"
#include "editor/PlayerLayoutDocument.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <vector>

namespace
{
// Passes a literal together with its byte length. For "" strlen gives 0, which is how the
// empty-text case reaches formatError.
PlayerLayoutDocument readText(const char* text)
{
    return PlayerLayoutDocument::read(text, std::strlen(text));
}

// What the built-in panel gives a player, as the editor reads it: a 593 x 242
// panel without a web link that shows the instrument and group names, a
// five-octave keyboard, the group's four envelope scales, volume and pan,
// the panic button and a stereo level meter, each control inside the panel.
TEST(DefaultPlayerLayout, GivesThePanelItsControlsInsideIt)
{
    const auto document = PlayerLayoutDocument::read(kDefaultPlayerLayout, kDefaultPlayerLayoutLength);
    ASSERT_EQ(document.status, PlayerLayoutDocument::Status::ok) << document.error;
    EXPECT_EQ(document.width, 593);
    EXPECT_EQ(document.height, 242);
    EXPECT_TRUE(document.website.isEmpty());

    using K = layout::ControlKind;
    constexpr int kNoId = -1; // what idOf gives a control without an ID
    const struct
    {
        K kind;
        int id;
    } expected[] = {
        { K::label, 1 },    // the instrument's name
        { K::label, 2 },    // the current group's name
        { K::keyboard, kNoId },
        { K::knob, 101 },   // attack scale
        { K::knob, 102 },   // decay scale
        { K::knob, 103 },   // sustain scale
        { K::knob, 104 },   // release scale
        { K::knob, 2 },     // volume
        { K::knob, 3 },     // pan
        { K::button, 9 },   // panic
        { K::meter, 1 },    // left level
        { K::meter, 2 },    // right level
    };
    // A rectangle at 0,0 with the document's size. Every control's bounds must lie inside it.
    const juce::Rectangle<int> panel(document.width, document.height);
    std::vector<const juce::XmlElement*> controls;
    for (auto* element : document.root->getChildIterator())
    {
        // Images children hold picture data, not controls. Skipping them keeps the collected
        // controls in step with the rows of expected, by index.
        if (layout::isImagesElement(element->getTagName()))
            continue;
        controls.push_back(element);
    }
    // An assert rather than an expectation, so the indexed loop and the later uses of controls[2],
    // [3], [9] and [0] stay within the vector.
    ASSERT_EQ(controls.size(), std::size(expected));
    for (std::size_t i = 0; i < controls.size(); ++i)
    {
        const auto& element = *controls[i];
        // On any failure inside this iteration, gtest prints the offending element on one line.
        SCOPED_TRACE(element.toString(juce::XmlElement::TextFormat().singleLine()));
        const K kind = layout::controlKindOf(element.getTagName());
        EXPECT_EQ(kind, expected[i].kind);
        // controlProperties leaves out "2" when the attribute is missing, as the <knob/> row of
        // the property table shows. That absence is what gives the keyboard row kNoId.
        EXPECT_EQ(panel::idOf(layout::controlProperties(element, kind)["2"]), expected[i].id);
        // Coordinates that are missing default to 0. A control without a width or height therefore
        // gives an empty rectangle and fails the next check.
        const juce::Rectangle<int> bounds(layout::integerAttribute(element, "x", 0), layout::integerAttribute(element, "y", 0),
                                          layout::integerAttribute(element, "width", 0),
                                          layout::integerAttribute(element, "height", 0));
        EXPECT_FALSE(bounds.isEmpty());
        EXPECT_TRUE(panel.contains(bounds)) << bounds.toString();
    }

    // By the table order, controls[2] is the keyboard. Its "4" attribute is read as a low,high
    // pair: 36 to 95 is 60 keys, which is five octaves of 12.
    const auto keys = layout::readPair(controls[2]->getStringAttribute("4"));
    EXPECT_EQ(keys.a, 36);
    EXPECT_EQ(keys.b, 95);

    // controls[3] is the attack-scale knob. Keys 16782198 and 16782197 are kLayoutColourIds[0] and
    // [1] (0x1001312 = 16782098 and 0x1001311 = 16782097) plus the offset of 100. Colour values
    // come back as lowercase strings.
    const auto knob = layout::controlProperties(*controls[3], K::knob);
    EXPECT_FALSE(knob.contains("1")) << "the default knobs are plain sliders";
    EXPECT_EQ(knob["16782198"], juce::var("66dfc4c4"));
    EXPECT_EQ(knob["16782197"], juce::var("7fdadadc"));

    const auto button = layout::controlProperties(*controls[9], K::button);
    EXPECT_EQ(button["1"], juce::var(0));

    // 16777957 is the colour at index 4 (0x1000281 = 16777857) plus 100. "6" and "7" hold the font
    // name and the size, the size as a double.
    const auto label = layout::controlProperties(*controls[0], K::label);
    EXPECT_EQ(label["16777957"], juce::var("ffffffff"));
    EXPECT_EQ(label["6"], juce::var("<Sans-Serif>"));
    EXPECT_EQ(label["7"], juce::var(12.0));
    EXPECT_EQ(label["5"], juce::var(0));
}

// The root tag matches Player in any case, but attribute names must match exactly, so "Width" and
// "WEBSITE" leave the 600 x 250 defaults and an empty website. Sizes are held within
// 0..2147483647, so -5 becomes 0 and 99999999999 becomes 2147483647. A failed read keeps the
// defaults.
TEST(PlayerLayoutDocument, RootNameSizeAndWebsite)
{
    const struct
    {
        const char* text;
        PlayerLayoutDocument::Status status;
        int width, height;
        const char* website;
    } cases[] = {
        { "<PLAYER/>", PlayerLayoutDocument::Status::ok, 600, 250, "" },
        { "<Player width=\"-5\" height=\"99999999999\" website=\"https://example.org\"/>",
          PlayerLayoutDocument::Status::ok, 0, 2147483647, "https://example.org" },
        { "<Player Width=\"100\" WEBSITE=\"x\"/>", PlayerLayoutDocument::Status::ok, 600, 250, "" },
        { "<players/>", PlayerLayoutDocument::Status::noPlayerNode, 600, 250, "" },
        { "", PlayerLayoutDocument::Status::formatError, 600, 250, "" },
        { "<Player>", PlayerLayoutDocument::Status::formatError, 600, 250, "" },
    };
    for (const auto& c : cases)
    {
        const auto document = readText(c.text);
        EXPECT_EQ(document.status, c.status) << c.text;
        EXPECT_EQ(document.width, c.width) << c.text;
        EXPECT_EQ(document.height, c.height) << c.text;
        EXPECT_EQ(document.website, juce::String(c.website)) << c.text;
        // A root element exists exactly when the status is ok.
        EXPECT_EQ(document.root != nullptr, c.status == PlayerLayoutDocument::Status::ok) << c.text;
        // Only format errors are required to carry a parser message.
        if (c.status == PlayerLayoutDocument::Status::formatError)
        {
            EXPECT_FALSE(document.error.isEmpty()) << c.text;
        }
    }
}

// Tag names are matched without regard to case. Both "images" and unknown tags such as "slider"
// give none, and isImagesElement also ignores case.
TEST(LayoutControls, ElementNamesMatchIgnoringCase)
{
    using K = layout::ControlKind;
    const std::pair<const char*, K> cases[] = {
        { "KNOB", K::knob },   { "Knob", K::knob },       { "label", K::label },   { "LABEL", K::label },
        { "combo", K::combo }, { "Keyboard", K::keyboard }, { "BUTTON", K::button }, { "Fader", K::fader },
        { "METER", K::meter }, { "VU", K::vu },           { "images", K::none },   { "slider", K::none },
    };
    for (const auto& [name, kind] : cases)
        EXPECT_EQ(layout::controlKindOf(name), kind) << name;
    EXPECT_TRUE(layout::isImagesElement("IMAGES"));
}

// Examples from the table. A button's "1" of -1 is dropped while -2 is kept, and a fader with no
// "1" gets -1. For "2", a positive id becomes an int, a negative one stays the string "-5", and
// non-numeric text gives 0. A button's "10" that is invalid or 0 becomes 60. Colours lose a
// leading "#" and leading zeros and are lowercased, so "0000ff" gives "ff".
TEST(LayoutControls, PropertiesFollowTheAttributeTable)
{
    using K = layout::ControlKind;
    const juce::var absent;
    const struct
    {
        const char* element;
        K kind;
        const char* key;
        juce::var expected; // void: no property
    } cases[] = {
        { "<Button 8=\"Go\"/>", K::button, "1", absent },
        { "<Button 1=\"-1\"/>", K::button, "1", absent },
        { "<Button 1=\"-2\"/>", K::button, "1", -2 },
        { "<knob/>", K::knob, "1", absent },
        { "<knob 1=\"4\"/>", K::knob, "1", 4 },
        { "<fader/>", K::fader, "1", -1 },
        { "<vu 1=\"3\"/>", K::vu, "1", 3 },
        { "<Label 1=\"3\"/>", K::label, "1", absent },
        { "<knob 2=\"5\"/>", K::knob, "2", 5 },
        { "<knob 2=\"-5\"/>", K::knob, "2", "-5" },
        { "<knob 2=\"abc\"/>", K::knob, "2", 0 },
        { "<knob/>", K::knob, "2", absent },
        { "<knob/>", K::knob, "3", false },
        { "<Button 3=\"yes\"/>", K::button, "3", true },
        { "<keyboard 4=\"36,95\"/>", K::keyboard, "4", "36,95" },
        { "<keyboard 4=\"\"/>", K::keyboard, "4", absent },
        { "<Label/>", K::label, "5", 0 },
        { "<knob 5=\"36\"/>", K::knob, "5", absent },
        { "<knob/>", K::knob, "6", "<Sans-Serif>" },
        { "<Label 7=\"abc\"/>", K::label, "7", 0.0 },
        { "<Label 7=\"20.5\"/>", K::label, "7", 20.5 },
        { "<Label/>", K::label, "8", "" },
        { "<knob 9=\"-1\"/>", K::knob, "9", absent },
        { "<knob 9=\"\"/>", K::knob, "9", "" },
        { "<knob 9=\"6\"/>", K::knob, "9", "6" },
        { "<Button 10=\"x\"/>", K::button, "10", 60 },
        { "<Button 10=\"0\"/>", K::button, "10", 60 },
        { "<Button 10=\"72\"/>", K::button, "10", 72 },
        { "<Button 10=\"\"/>", K::button, "10", absent },
        { "<knob 10=\"72\"/>", K::knob, "10", absent },
        { "<Label 11=\"3\"/>", K::label, "11", 3 },
        { "<vu 11=\"0\"/>", K::vu, "11", absent },
        { "<Label 16777957=\"FF00FF00\"/>", K::label, "16777957", "ff00ff00" },
        { "<Label 16777957=\"0000ff\"/>", K::label, "16777957", "ff" },
        { "<Label 16777957=\"#FF00FF00\"/>", K::label, "16777957", "ff00ff00" },
        { "<Label 16777957=\"\"/>", K::label, "16777957", absent },
        { "<Combo 16780132=\"ff102030\"/>", K::combo, "16780132", "ff102030" },
    };
    for (const auto& c : cases)
    {
        const auto element = juce::parseXML(c.element);
        ASSERT_NE(element, nullptr) << c.element;
        const auto properties = layout::controlProperties(*element, c.kind);
        // An expected value that is void means the key must be absent.
        if (c.expected.isVoid())
        {
            EXPECT_FALSE(properties.contains(c.key)) << c.element << " key " << c.key;
        }
        else
        {
            ASSERT_TRUE(properties.contains(c.key)) << c.element << " key " << c.key;
            EXPECT_EQ(properties[c.key], c.expected) << c.element << " key " << c.key;
            // var comparison converts between types, so "5" and 5 could compare equal. Whether the
            // value is a string is therefore checked separately.
            EXPECT_EQ(properties[c.key].isString(), c.expected.isString()) << c.element << " key " << c.key;
        }
    }
}

TEST(LayoutControls, ColourIdsAreTheFifteenLayoutColours)
{
    // The order matters: index 4 is used below and in the default-layout test.
    const int expected[] = { 0x1001312, 0x1001311, 0x1000100, 0x1000101, 0x1000281, 0x1005000, 0x1005001, 0x1005003,
                             0x1005004, 0x1005002, 0x1000a00, 0x1000c00, 0x1000d00, 0x1000e00, 0x1000b00 };
    ASSERT_EQ(layout::kLayoutColourIds.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(layout::kLayoutColourIds[i], expected[i]) << i;
    // 0x1000281 is 16777857, so "16777957" pins kColourAttributeOffset at 100.
    EXPECT_EQ(juce::String(layout::kLayoutColourIds[4] + layout::kColourAttributeOffset), "16777957");
}

// Ids without a list give an empty array. This includes -1 and the neighbours of listed ids, such
// as 99, 103 and 202.
TEST(LayoutControls, ComboItemListsByControlId)
{
    EXPECT_EQ(layout::comboItemsFor(5), juce::StringArray({ "None", "Pitch", "Expression", "Pan" }));
    EXPECT_EQ(layout::comboItemsFor(1), juce::StringArray({ "Low", "Mid", "High" }));
    EXPECT_EQ(layout::comboItemsFor(100).size(), 6);
    EXPECT_EQ(layout::comboItemsFor(101)[3], "Total Random");
    const auto channels = layout::comboItemsFor(102);
    ASSERT_EQ(channels.size(), 16);
    EXPECT_EQ(channels[0], "1");
    EXPECT_EQ(channels[15], "16");
    for (int id : { 200, 201 })
    {
        const auto divisions = layout::comboItemsFor(id);
        ASSERT_EQ(divisions.size(), 14);
        EXPECT_EQ(divisions[0], "Use time");
        EXPECT_EQ(divisions[13], "1/64 Triplet (1/96)");
    }
    for (int id : { 0, 8, 99, 103, 202, -1 })
        EXPECT_TRUE(layout::comboItemsFor(id).isEmpty()) << id;
}

// Writes a transparent ARGB image of the given size as PNG and returns the bytes as base64 text,
// ready to be the body of an image element.
juce::String base64Png(int width, int height)
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream(image, png);
    return png.getMemoryBlock().toBase64Encoding();
}

TEST(LayoutImages, ImageElementsDecodeWithTheirNameAsId)
{
    const auto encoded = base64Png(6, 3);
    // Splits the base64 over indented lines, so decoding must ignore the whitespace inside the
    // element.
    const juce::String wrapped = "\n      " + encoded.substring(0, 30) + "\n      " + encoded.substring(30) + "\n    ";
    const auto images = juce::parseXML("<Images><7b>" + wrapped + "</7b><logo>" + encoded + "</logo>"
                                       + "<3>-1.AAAA</3><4>1000000000.AAAA</4><5>not an image</5></Images>");
    ASSERT_NE(images, nullptr);

    const auto seven = layout::readImageElement(*images->getChildElement(0));
    ASSERT_TRUE(seven.isValid());
    EXPECT_EQ(seven.getBounds(), juce::Rectangle<int>(6, 3));
    // The element's tag name is stored under "path". imageIdOf reads its leading digits, so "7b"
    // gives 7.
    EXPECT_EQ(seven.getProperties()->getWithDefault("path", {}), juce::var("7b"));
    EXPECT_EQ(layout::imageIdOf(seven), 7);

    const auto logo = layout::readImageElement(*images->getChildElement(1));
    ASSERT_TRUE(logo.isValid());
    // "logo" starts with no digit, so its id is 0, as is the id of a null image below.
    EXPECT_EQ(layout::imageIdOf(logo), 0);

    for (int i = 2; i < 5; ++i)
        EXPECT_FALSE(layout::readImageElement(*images->getChildElement(i)).isValid()) << i;
    EXPECT_EQ(layout::imageIdOf({}), 0);
}

TEST(LayoutImages, ImageIdsReadNamesAsIntegers)
{
    // Only a leading integer counts: "07" and "7b" give 7, while a letter or underscore in front
    // gives 0.
    const std::pair<const char*, int> cases[] = { { "7", 7 }, { "07", 7 }, { "7b", 7 }, { "b7", 0 }, { "_1", 0 } };
    for (const auto& [name, id] : cases)
        EXPECT_EQ(layout::imageIdFromName(name), id) << name;
}
} // namespace
