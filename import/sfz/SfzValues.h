#pragma once

#include <optional>
#include <string_view>

namespace kovwin::importer::sfz {

// A MIDI note as SFZ writes it: a number 0..127, or a name such as c4, c#4
// or db4 (letters in either case), where c4 is 60. Octaves run from -1
// (c-1 = 0) to 9 (g9 = 127), so middle C is c4. Nothing else is a note.
std::optional<int> parseNote(std::string_view text);

// A decimal number as SFZ writes it: optional sign, digits, optional
// fraction. No exponent, hexadecimal, infinity or NaN; nothing after it.
std::optional<double> parseNumber(std::string_view text);

} // namespace kovwin::importer::sfz
