/*
 * Builds and tidies the paths by which SFZ files name their samples, and makes raw bytes fit for
 * report lines. folderOf, fileStem and normalPath treat '/' and '\\' alike as separators; joinPath
 * converts backslashes before it joins. isValidUtf8 and toValidUtf8 share one decoder, which
 * measures a single UTF-8 sequence.
 */
#include "import/sfz/SfzPaths.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace kovwin::importer::sfz {
namespace {

bool isAbsolute(const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return true;
    // Accepts a leading '/' or a drive letter with a colon such as "C:". joinPath has already
    // turned backslashes into '/' before it calls this.
    return path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
}

// The length of the valid UTF-8 sequence starting at text[i], or 0.
std::size_t utf8SequenceLength(const std::string& text, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length;
    std::uint32_t value;
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
    } else {
        return 0;
    }
    if (i + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (byte(i + k) & 0x3F);
    }
    static constexpr std::uint32_t kSmallest[] = { 0, 0, 0x80, 0x800, 0x10000 };
    // Refuses overlong forms (C0 80 decodes to 0, below 0x80), UTF-16 surrogates and code points
    // above U+10FFFF; kSmallest is indexed by the sequence length.
    if (value < kSmallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

std::string folderOf(const std::string& path)
{
    const auto slash = path.find_last_of("/\\");
    // "a/b/c.sfz" gives "a/b"; a bare name gives an empty folder, which makes joinPath return the
    // relative path unchanged.
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string joinPath(const std::string& folder, const std::string& relative)
{
    std::string path = relative;
    std::replace(path.begin(), path.end(), '\\', '/');
    if (isAbsolute(path) || folder.empty())
        return path;
    const char last = folder.back();
    // Avoids a doubled separator when the folder already ends with one.
    return last == '/' || last == '\\' ? folder + path : folder + "/" + path;
}

std::string normalPath(const std::string& path)
{
    std::vector<std::string> parts;
    std::string part;
    std::string unified = path;
    std::replace(unified.begin(), unified.end(), '\\', '/');
    const bool absolute = !unified.empty() && unified[0] == '/';
    // The loop runs one step past the end, so the last part is handled as if a '/' followed it.
    for (std::size_t i = 0; i <= unified.size(); ++i) {
        if (i < unified.size() && unified[i] != '/') {
            part += unified[i];
            continue;
        }
        // ".." removes the previous part; at the top it is kept in a relative path ("a/../../b"
        // gives "../b") and dropped in an absolute one ("/../x" gives "/x").
        if (part == "..") {
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else if (!absolute)
                parts.push_back(part);
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        part.clear();
    }
    std::string result = absolute ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i)
        result += (i == 0 ? "" : "/") + parts[i];
    return result;
}

std::string fileStem(const std::string& path)
{
    const auto slash = path.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto dot = name.find_last_of('.');
    // A name whose only dot leads it, such as ".sfz", is kept whole; "piano.C4.wav" gives
    // "piano.C4".
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

bool isValidUtf8(const std::string& text)
{
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = utf8SequenceLength(text, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

std::string toValidUtf8(const std::string& text)
{
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = utf8SequenceLength(text, i);
        if (length == 0) {
            // Each byte that starts no valid sequence becomes one '?', and decoding resumes at the
            // next byte.
            result += '?';
            ++i;
        } else {
            result.append(text, i, length);
            i += length;
        }
    }
    return result;
}

} // namespace kovwin::importer::sfz
