/*
 * Turns SFZ text into a stream of headers and opcodes for an SfzTokenSink. readFile loads a whole
 * file, blanks its comments and hands each line to processLine. processLine records #define lines,
 * expands $names, follows #include lines recursively from the including file's folder, and
 * tokenizes the rest. One Preprocessor holds the state shared across all nested files: the
 * defines, the stack of normalised paths used to spot include cycles, the include count and the
 * byte counters that bound total growth. finish must follow reading, to report the stray text
 * counted along the way.
 */
#include "import/sfz/SfzText.h"

#include "import/sfz/SfzPaths.h"
#include "platform/Utf8File.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <vector>

namespace kovwin::importer::sfz {
namespace {

// Real SFZ files are a few hundred kilobytes at most.
constexpr std::int64_t kMaxFileBytes = 16 * 1024 * 1024;
// Every byte read and every byte #define puts in, over all includes: bounds
// the work of includes repeated in a fan and of defines that expand a lot.
constexpr std::size_t kMaxTextBytes = 64 * 1024 * 1024;
// What #define may add beyond the text read: a small multiple of it, and a
// floor that no real file comes near, so that a few bytes of defines cannot
// make megabytes.
constexpr std::size_t kDefineGrowthFactor = 4;
// Example: after 10 KiB read, defines may add up to 1048576 + 4 * 10240 = 1089536 bytes before
// reading stops.
constexpr std::size_t kDefineGrowthFloor = 1024 * 1024;
// Depth 0 is the file readSfzText opens, so includes may nest 16 levels below it.
constexpr int kMaxIncludeDepth = 16;
// Counted over the whole read, not per file; an include skipped as a cycle or as too deep does not
// count, since the else-if chain stops before the increment.
constexpr int kMaxIncludes = 1024;
// define refuses longer names, and expandDefines scans no more than this many name characters
// after a '$'.
constexpr std::size_t kMaxDefineNameLength = 64;

// The opcodes whose value may hold spaces: it runs to the next opcode, header
// or line end rather than to the next space.
bool valueRunsToNextOpcode(std::string_view name)
{
    // Both values are file paths, which may hold spaces.
    return name == "sample" || name == "default_path";
}

bool isNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool isSpace(char c)
{
    // '\n' is not a space here: lines are split on it before they are tokenized.
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trim(std::string_view text)
{
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// Whether an opcode ("name=") starts at line[at].
bool opcodeStartsAt(std::string_view line, std::size_t at)
{
    // Needs at least one name character directly followed by '='. "a=" counts, but "=x" and "a =x"
    // do not.
    std::size_t i = at;
    while (i < line.size() && isNameChar(line[i]))
        ++i;
    return i > at && i < line.size() && line[i] == '=';
}

enum class FileRead { ok, missing, tooLarge };

// A negative size is treated like a file that cannot be opened. The text is cut to what fread
// returned, so a short read gives a shorter text rather than a failure.
FileRead readWholeFile(const std::string& path, std::string& text)
{
    std::FILE* file = platform::openUtf8File(path, "rb");
    if (file == nullptr)
        return FileRead::missing;
    const std::int64_t size = platform::fileSize(file);
    if (size < 0 || size > kMaxFileBytes) {
        std::fclose(file);
        return size < 0 ? FileRead::missing : FileRead::tooLarge;
    }
    text.assign(static_cast<std::size_t>(size), '\0');
    const std::size_t got = text.empty() ? 0 : std::fread(text.data(), 1, text.size(), file);
    std::fclose(file);
    text.resize(got);
    return FileRead::ok;
}

// Comments become spaces (a line comment keeps its line end), so that what
// stood on either side of a comment stays apart.
void blankComments(std::string& text)
{
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '/')
            continue;
        if (text[i + 1] == '/') {
            while (i < text.size() && text[i] != '\n')
                text[i++] = ' ';
        } else if (text[i + 1] == '*') {
            const auto close = text.find("*/", i + 2);
            const std::size_t stop = close == std::string::npos ? text.size() : close + 2;
            for (; i < stop; ++i) {
                if (text[i] != '\n')
                    text[i] = ' ';
            }
            // Step back one so that the loop's ++i lands on the first byte after the comment.
            --i;
        }
    }
}

class Preprocessor {
public:
    Preprocessor(SfzTokenSink& tokenSink, BoundedReport& boundedReport) : sink(tokenSink), report(boundedReport) {}

    bool readFile(const std::string& path, int depth, std::string& reason);
    // Adds the report lines of what was only counted while reading.
    void finish();

private:
    enum class TextOrigin { read, defined };
    bool countText(std::size_t bytes, TextOrigin origin, std::string& reason);
    bool tooLarge() const;
    bool processLine(std::string_view line, const std::string& folder, int depth, std::string& reason);
    void define(std::string_view rest);
    bool include(std::string_view rest, const std::string& folder, int depth, std::string& reason);
    bool expandDefines(std::string_view line, std::string& out, std::string& reason);
    void tokenize(std::string_view line);

    SfzTokenSink& sink;
    BoundedReport& report;
    // std::less<> lets expandDefines look a name up by string_view without building a string.
    std::map<std::string, std::string, std::less<>> defines;
    // Normalised paths of the files being read now, outermost first; entry k belongs to the file
    // at depth k.
    std::vector<std::string> includeStack;
    // textBytes counts everything, read or defined; readBytes counts only bytes read from files,
    // so their difference is what defines added.
    std::size_t textBytes = 0;
    std::size_t readBytes = 0;
    int includes = 0;
    // Counted rather than reported one by one, so finish adds a single line.
    std::size_t strayTexts = 0;
};

void Preprocessor::finish()
{
    if (strayTexts > 0)
        report.warn(std::to_string(strayTexts) + " pieces of text that are neither a header nor an opcode were ignored");
}

bool Preprocessor::tooLarge() const
{
    // textBytes is never below readBytes, so the subtraction cannot wrap. Example: after 100 KiB
    // read, defines may add 1 MiB + 400 KiB, and the total can never pass 64 MiB.
    return textBytes > kMaxTextBytes || textBytes - readBytes > kDefineGrowthFloor + kDefineGrowthFactor * readBytes;
}

bool Preprocessor::countText(std::size_t bytes, TextOrigin origin, std::string& reason)
{
    if (origin == TextOrigin::read)
        readBytes += bytes;
    // The bytes are added before the check, so the chunk that crosses the bound is counted and the
    // failure sticks: tooLarge stays true for the rest of the read.
    textBytes += bytes;
    if (!tooLarge())
        return true;
    reason = "grows too large through its #include and #define lines";
    return false;
}

bool Preprocessor::readFile(const std::string& path, int depth, std::string& reason)
{
    std::string text;
    switch (readWholeFile(path, text)) {
    case FileRead::missing:
        reason = "cannot be opened";
        return false;
    case FileRead::tooLarge:
        // The size in this message must stay in step with kMaxFileBytes.
        reason = "is larger than 16 MiB, too large for an SFZ file";
        return false;
    case FileRead::ok:
        break;
    }
    // A file is counted whole before any of it is parsed, so one that would pass the total bound
    // is refused outright.
    if (!countText(text.size(), TextOrigin::read, reason))
        return false;
    blankComments(text);
    // Pushed only after the file is read and counted, so a file that cannot be opened never takes
    // part in the cycle check.
    includeStack.push_back(normalPath(path));
    const std::string folder = folderOf(path);
    std::string_view rest = text;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        // A last line without '\n' is still processed; a trailing '\n' gives no extra empty line.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (!processLine(line, folder, depth, reason))
            return false;
    }
    includeStack.pop_back();
    return true;
}

bool Preprocessor::processLine(std::string_view line, const std::string& folder, int depth, std::string& reason)
{
    // #define is tested before expansion, so a define's value keeps its $names as written. The
    // value is what follows the 7-character directive.
    if (trim(line).rfind("#define", 0) == 0) {
        define(trim(line).substr(7));
        return true;
    }
    std::string expanded;
    // Only lines holding '$' are copied. line then views expanded, which lives until this call
    // ends.
    if (line.find('$') != std::string_view::npos) {
        if (!expandDefines(line, expanded, reason))
            return false;
        line = expanded;
    }
    const std::string_view trimmed = trim(line);
    // #include is tested after expansion, so its file name may come from a define.
    if (trimmed.rfind("#include", 0) == 0)
        return include(trimmed.substr(8), folder, depth, reason);
    tokenize(line);
    return true;
}

void Preprocessor::define(std::string_view rest)
{
    rest = trim(rest);
    // Example: "$VEL 64" gives nameEnd 4, name "VEL" and value "64". "$VEL-1 x" is refused,
    // because '-' is neither a name character nor a space. "$X" alone defines X as empty.
    std::size_t nameEnd = 1;
    while (nameEnd < rest.size() && isNameChar(rest[nameEnd]))
        ++nameEnd;
    if (rest.empty() || rest[0] != '$' || nameEnd == 1 || nameEnd - 1 > kMaxDefineNameLength
        || (nameEnd < rest.size() && !isSpace(rest[nameEnd]))) {
        report.warn("a #define without a proper $name was ignored");
        return;
    }
    // A repeated name replaces the earlier value.
    defines[std::string(rest.substr(1, nameEnd - 1))] = std::string(trim(rest.substr(nameEnd)));
}

bool Preprocessor::include(std::string_view rest, const std::string& folder, int depth, std::string& reason)
{
    rest = trim(rest);
    // Needs an opening quote with a closing one after it. A lone '"' or an unclosed quote is a
    // warning, and reading goes on.
    const auto close = rest.size() > 1 && rest[0] == '"' ? rest.find('"', 1) : std::string_view::npos;
    if (close == std::string_view::npos) {
        report.warn("an #include without a quoted file name was ignored");
        return true;
    }
    const std::string name(rest.substr(1, close - 1));
    const std::string path = joinPath(folder, name);
    const std::string shown = toValidUtf8(name);
    // The test compares against the files being read now, so one file may be included twice in a
    // row; only a file inside its own chain is skipped.
    if (std::find(includeStack.begin(), includeStack.end(), normalPath(path)) != includeStack.end()) {
        report.warn("#include \"" + shown + "\" includes itself again and was skipped");
    } else if (depth + 1 > kMaxIncludeDepth) {
        report.warn("#include \"" + shown + "\" is nested too deeply and was skipped");
    } else if (++includes > kMaxIncludes) {
        report.warn("#include \"" + shown + "\" is one include too many and was skipped");
    } else {
        std::string includeReason;
        if (!readFile(path, depth + 1, includeReason)) {
            // Only the text bound ends the whole read. A nested file that cannot be opened, or is
            // over 16 MiB, becomes a warning.
            if (tooLarge()) {
                reason = includeReason;
                return false;
            }
            // A nested file that failed left its own entry on the stack.
            includeStack.resize(static_cast<std::size_t>(depth) + 1);
            report.warn("#include \"" + shown + "\" " + includeReason + "; skipped");
        }
    }
    // Text after the closing quote on the same line is still tokenized.
    tokenize(rest.substr(close + 1));
    return true;
}

bool Preprocessor::expandDefines(std::string_view line, std::string& out, std::string& reason)
{
    for (std::size_t i = 0; i < line.size();) {
        if (line[i] != '$') {
            out += line[i++];
            continue;
        }
        // run counts up to kMaxDefineNameLength name characters after the '$'.
        std::size_t run = 0;
        while (i + 1 + run < line.size() && run < kMaxDefineNameLength && isNameChar(line[i + 1 + run]))
            ++run;
        // The longest defined name wins, so that $A and $AB can both be defined.
        bool replaced = false;
        // Example: with $A and $AB defined, "$ABC" tries ABC, then AB. It becomes AB's value
        // followed by "C". A replaced value is not scanned again, so defines inside values are not
        // expanded.
        for (std::size_t length = run; length > 0 && !replaced; --length) {
            const auto found = defines.find(line.substr(i + 1, length));
            if (found == defines.end())
                continue;
            // Each use is counted as defined text, so one define used many times can trip the
            // growth bound.
            if (!countText(found->second.size(), TextOrigin::defined, reason))
                return false;
            out += found->second;
            i += 1 + length;
            replaced = true;
        }
        // An undefined $name is copied as it stands: the '$' here, its name characters by the next
        // passes.
        if (!replaced)
            out += line[i++];
    }
    return true;
}

void Preprocessor::tokenize(std::string_view line)
{
    std::size_t i = 0;
    while (i < line.size()) {
        if (isSpace(line[i])) {
            ++i;
            continue;
        }
        // A header runs to the next '>'. A '<' with no '>' after it on the line counts as stray
        // text and ends the line.
        if (line[i] == '<') {
            const auto close = line.find('>', i);
            if (close == std::string_view::npos) {
                ++strayTexts;
                return;
            }
            // The name between the brackets is passed on untrimmed.
            sink.header(line.substr(i + 1, close - i - 1));
            i = close + 1;
            continue;
        }
        if (!opcodeStartsAt(line, i)) {
            ++strayTexts;
            // Stray text is skipped up to the next space or '<', and each such run is counted
            // once.
            while (i < line.size() && !isSpace(line[i]) && line[i] != '<')
                ++i;
            continue;
        }
        // This always finds the '=' that opcodeStartsAt just saw.
        const auto equals = line.find('=', i);
        const std::string_view name = line.substr(i, equals - i);
        std::size_t end = equals + 1;
        if (valueRunsToNextOpcode(name)) {
            // Example: "sample=My Piano.wav lokey=60" stops before "lokey", because a space
            // precedes it and an opcode starts there. The value is "My Piano.wav" once trimmed.
            while (end < line.size() && line[end] != '<' && !(isSpace(line[end - 1]) && opcodeStartsAt(line, end)))
                ++end;
        } else {
            // Other values stop at the first space or '<'. What follows is tokenized again, so
            // "a=1 2" gives an opcode and one stray text.
            while (end < line.size() && !isSpace(line[end]) && line[end] != '<')
                ++end;
        }
        // The value may be empty, as in "lokey=" at the end of a line.
        sink.opcode(name, trim(line.substr(equals + 1, end - equals - 1)));
        i = end;
    }
}

} // namespace

// finish runs whatever the outcome, so counted stray text is reported even when reading stopped
// early.
bool readSfzText(const std::string& path, SfzTokenSink& sink, BoundedReport& report, std::string& reason)
{
    Preprocessor preprocessor(sink, report);
    const bool ok = preprocessor.readFile(path, 0, reason);
    preprocessor.finish();
    return ok;
}

} // namespace kovwin::importer::sfz
