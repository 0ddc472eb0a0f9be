/*
 * Parses SFZ numbers and note names. parseNumber checks the text's shape by hand and converts it
 * with strtod only once the shape passes. parseNote takes either a whole number or a letter, an
 * optional '#' or 'b' and an octave, checking each range.
 */
#include "import/sfz/SfzValues.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

namespace kovwin::importer::sfz {
namespace {

constexpr int kSemitonesPerOctave = 12;
// The octave number of MIDI note 0 (c-1).
constexpr int kLowestOctave = -1;
// Longer numbers than this are not numbers anyone writes; refusing them keeps
// the conversion's copy small.
constexpr std::size_t kMaxNumberLength = 32;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int semitoneOfLetter(char letter)
{
    switch (std::tolower(static_cast<unsigned char>(letter))) {
    case 'c': return 0;
    case 'd': return 2;
    case 'e': return 4;
    case 'f': return 5;
    case 'g': return 7;
    case 'a': return 9;
    case 'b': return 11;
    default: return -1;
    }
}

} // namespace

std::optional<double> parseNumber(std::string_view text)
{
    // Accepts "5", "-0.5", "5." and ".5". Refuses "", ".", "+", "1e3" and anything after the
    // digits.
    if (text.empty() || text.size() > kMaxNumberLength)
        return std::nullopt;
    std::size_t i = 0;
    if (text[i] == '+' || text[i] == '-')
        ++i;
    std::size_t digits = 0;
    while (i < text.size() && isDigit(text[i])) {
        ++i;
        ++digits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0 || i != text.size())
        return std::nullopt;
    // The shape is already checked, so strtod reads the whole copy; the copy supplies the
    // terminator that a string_view lacks.
    return std::strtod(std::string(text).c_str(), nullptr);
}

std::optional<int> parseNote(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    // A leading digit means a note number. "60.0" gives 60, because only the value's wholeness is
    // checked.
    if (isDigit(text[0])) {
        const auto number = parseNumber(text);
        // Range first: converting a number outside int's range is undefined.
        if (!number || *number < 0.0 || *number > 127.0 || *number != std::floor(*number))
            return std::nullopt;
        return static_cast<int>(*number);
    }
    const int letter = semitoneOfLetter(text[0]);
    if (letter < 0)
        return std::nullopt;
    std::size_t i = 1;
    int accidental = 0;
    if (i < text.size() && text[i] == '#') {
        accidental = 1;
        ++i;
    } else if (i < text.size() && text[i] == 'b') {
        accidental = -1;
        ++i;
    }
    const auto octave = parseNumber(text.substr(i));
    // The '.' test refuses "c4.0", which the floor test alone would let through.
    if (!octave || *octave < kLowestOctave || *octave > 9 || *octave != std::floor(*octave)
        || text.substr(i).find('.') != std::string_view::npos)
        return std::nullopt;
    // Example: "c#4" gives (4 + 1) * 12 + 0 + 1 = 61, while "cb-1" gives -1 and is refused below.
    const int note = (static_cast<int>(*octave) - kLowestOctave) * kSemitonesPerOctave + letter + accidental;
    // "g#9" gives 128 and is refused, even though octave 9 itself is allowed.
    if (note < 0 || note > 127)
        return std::nullopt;
    return note;
}

} // namespace kovwin::importer::sfz
