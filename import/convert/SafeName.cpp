/*
 * Cleans text taken from source files for use as instrument text fields and as file names. Both
 * paths go through replaceInvalid, which walks the text one UTF-8 sequence at a time. It replaces
 * each invalid byte or refused character with an underscore and cuts to the byte limit between
 * characters. safeFileName then trims dots and spaces, changes a leading dot and prefixes reserved
 * device names.
 */
#include "import/convert/SafeName.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>

namespace kovwin::importer {

namespace {

constexpr char kReplacement = '_';

// The length of the valid UTF-8 sequence at text[at], or 0 when none starts there.
std::size_t utf8SequenceLength(const std::string& text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(at);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    std::uint32_t lowest = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        lowest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        lowest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        lowest = 0x10000;
    } else {
        return 0;
    }
    if (at + length > text.size())
        return 0;
    // For lead byte 0xE2, which matches 1110xxxx, the length is 3, and 0x7F >> 3 = 0x0F keeps its
    // four payload bits.
    std::uint32_t codePoint = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (byte(at + i) & 0x3F);
    }
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    // Overlong forms (such as C0 80 for zero), code points beyond Unicode's range and surrogate
    // halves all count as invalid, so each of their bytes is replaced.
    if (codePoint < lowest || codePoint > 0x10FFFF || surrogate)
        return 0;
    return length;
}

bool isRefusedCharacter(char c)
{
    const auto u = static_cast<std::uint8_t>(c);
    if (u < 0x20 || u == 0x7F)
        return true;
    static constexpr std::array<char, 9> kRefused { '/', '\\', ':', '*', '?', '"', '<', '>', '|' };
    return std::find(kRefused.begin(), kRefused.end(), c) != kRefused.end();
}

// Windows gives these names (with any extension) to devices.
bool isReservedDeviceName(const std::string& name)
{
    std::string stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ')
        stem.pop_back();
    std::transform(stem.begin(), stem.end(), stem.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    static constexpr std::array<const char*, 4> kDevices { "CON", "PRN", "AUX", "NUL" };
    if (std::find_if(kDevices.begin(), kDevices.end(), [&](const char* d) { return stem == d; }) != kDevices.end())
        return true;
    // Matches COM0–COM9 and LPT0–LPT9. Because trailing spaces are dropped first, "con.txt" and
    // "Con " both match.
    return stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0)
        && stem[3] >= '0' && stem[3] <= '9';
}

// Whole UTF-8 characters of text up to maxBytes bytes.
std::string cutToBytes(const std::string& text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    std::size_t cut = maxBytes;
    // Steps back over continuation bytes so the cut falls on the lead byte of the character that
    // would straddle maxBytes, and that character is dropped whole.
    while (cut > 0 && (static_cast<std::uint8_t>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return text.substr(0, cut);
}

// Each byte that starts no valid UTF-8 character, and each refused
// character, replaced; stops once more than maxBytes bytes are kept.
std::string replaceInvalid(const std::string& text, std::size_t maxBytes, bool (*refused)(char))
{
    std::string out;
    out.reserve(std::min(text.size(), maxBytes + 4));
    // The loop can overshoot by up to one four-byte character, which is why the reserve adds 4;
    // cutToBytes trims the overshoot afterwards.
    for (std::size_t at = 0; at < text.size() && out.size() <= maxBytes;) {
        const std::size_t length = utf8SequenceLength(text, at);
        if (length == 0) {
            out += kReplacement;
            ++at;
            continue;
        }
        if (length == 1 && refused(text[at]))
            out += kReplacement;
        else
            out.append(text, at, length);
        at += length;
    }
    return cutToBytes(out, maxBytes);
}

} // namespace

std::string boundedText(const std::string& text, std::size_t maxBytes)
{
    return replaceInvalid(text, maxBytes, [](char c) { return c == '\0'; });
}

std::string safeFileName(const std::string& name, const std::string& fallback, std::size_t maxBytes)
{
    std::string out = replaceInvalid(name, maxBytes, isRefusedCharacter);
    // Trailing dots and spaces go first, then leading spaces. So " .." ends up empty and takes the
    // fallback, while ".hidden" becomes "_hidden".
    while (!out.empty() && (out.back() == '.' || out.back() == ' '))
        out.pop_back();
    std::size_t lead = 0;
    while (lead < out.size() && out[lead] == ' ')
        ++lead;
    out.erase(0, lead);
    if (!out.empty() && out[0] == '.')
        out[0] = kReplacement;
    if (out.empty())
        return fallback;
    if (isReservedDeviceName(out))
        out = cutToBytes(kReplacement + out, maxBytes);
    return out;
}

} // namespace kovwin::importer
