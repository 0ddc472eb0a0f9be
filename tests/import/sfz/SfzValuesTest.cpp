/*
 * Checks the SFZ value parsers against tables of text and expected results. Each note case expects
 * a MIDI number with middle C as c4 = 60, so c-1 is 0 and g9 is 127, or -1 where the text must be
 * refused. Each number case expects only plain decimals to be accepted, and gives a value to
 * compare when one is.
 */
#include "import/sfz/SfzValues.h"

#include <gtest/gtest.h>

using kovwin::importer::sfz::parseNote;
using kovwin::importer::sfz::parseNumber;

namespace {

TEST(SfzNotes, NamesAndNumbersGiveMidiNotesWithMiddleCAsC4)
{
    const struct {
        const char* text;
        int note; // -1: refused
    } cases[] = {
        { "c4", 60 }, { "C4", 60 }, { "c#4", 61 }, { "db4", 61 }, { "b3", 59 }, { "cb4", 59 }, { "b#3", 60 },
        { "a4", 69 }, { "c-1", 0 }, { "g9", 127 }, { "0", 0 }, { "127", 127 }, { "60", 60 },
        { "g#9", -1 }, { "cb-1", -1 }, { "c10", -1 }, { "h4", -1 }, { "128", -1 }, { "-1", -1 }, { "60.5", -1 },
        { "c4.0", -1 }, { "", -1 }, { "c", -1 }, { "c#", -1 }, { "c4x", -1 }, { "60 ", -1 },
        // Numbers far outside int's range are refused, not converted.
        { "d15555555555555555555", -1 }, { "99999999999999999999", -1 }, { "c-99999999999999999999", -1 },
    };
    for (const auto& c : cases) {
        const auto note = parseNote(c.text);
        // value_or(-1) folds a refused note into the table's -1 marker, which no accepted case in
        // the table uses.
        EXPECT_EQ(note.value_or(-1), c.note) << '"' << c.text << '"';
    }
}

TEST(SfzNumbers, OnlyPlainDecimalsAreNumbers)
{
    const struct {
        const char* text;
        bool valid;
        double value;
    } cases[] = {
        { "0", true, 0 }, { "-6", true, -6 }, { "+3.5", true, 3.5 }, { ".25", true, 0.25 }, { "7.", true, 7 },
        { "", false, 0 }, { "-", false, 0 }, { ".", false, 0 }, { "1e3", false, 0 }, { "0x10", false, 0 },
        { "inf", false, 0 }, { "nan", false, 0 }, { "1,5", false, 0 }, { "3dB", false, 0 },
        { "123456789012345678901234567890123", false, 0 },
    };
    for (const auto& c : cases) {
        const auto number = parseNumber(c.text);
        EXPECT_EQ(number.has_value(), c.valid) << '"' << c.text << '"';
        // The value is compared only when both sides agree the text parsed, so a wrongly refused
        // case fails once above instead of dereferencing an empty result.
        if (number && c.valid) {
            EXPECT_EQ(*number, c.value) << '"' << c.text << '"';
        }
    }
}

} // namespace
