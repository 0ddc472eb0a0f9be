// kovwin-write-instrument: writes instrument files from WAV files, or the
// demo instrument of generated tones.
#include "data/engine/DefaultPlayerLayout.h"
#include "plugin/PluginIdentity.h"
#include "tools/instrument-writer/DemoInstrument.h"
#include "tools/instrument-writer/InstrumentWriter.h"
#include "tools/instrument-writer/WavFile.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

using namespace kovwin::writer;

namespace {

// Prints both forms of the command to stderr; main shows it, returning 2, for an unknown or
// value-less option or a request it cannot carry out.
void printUsage()
{
    std::fputs(
        "usage: kovwin-write-instrument --demo PATH [LAYOUT]\n"
        "       kovwin-write-instrument --out PATH [--name TEXT] [--author TEXT]\n"
        "           [--embedded] [--float] [--stream] [--polyphony N] [LAYOUT]\n"
        "           [--group NAME] --zone WAV[:ROOT[:LOW[:HIGH]]] ...\n"
        "LAYOUT: --default-layout (the built-in player layout, also when none is\n"
        "given), --layout XMLFILE, or --no-layout (none: the editor reports it).\n"
        "The author is \"" KOVWIN_VENDOR_NAME "\" unless --author says otherwise; the\n"
        "plug-in lists no instrument without an author.\n"
        "Zones follow the last --group (a group named \"Group\" when none is given).\n"
        "Without --embedded the file names the WAV paths as given.\n",
        stderr);
}

// Splits WAV[:ROOT[:LOW[:HIGH]]] at colons onto defaultZoneSettings, changing only the fields
// given: "a.wav:48:36:59" sets root 48 and keys 36 to 59. Returns false, with zone untouched, for
// an empty path, more than three numbers or a field stoi rejects.
bool parseZone(const std::string& argument, ZoneSpec& zone)
{
    std::vector<std::string> parts;
    // A Windows drive ("C:\\..." or "C:/...") is part of the path, not a field.
    const bool drive = argument.size() > 2 && std::isalpha(static_cast<unsigned char>(argument[0])) != 0
        && argument[1] == ':' && (argument[2] == '\\' || argument[2] == '/');
    std::size_t start = 0;
    // The search starts past a drive colon, so "C:/x.wav:60" splits into "C:/x.wav" and "60".
    std::size_t from = drive ? 2 : 0;
    for (std::size_t colon; (colon = argument.find(':', from)) != std::string::npos; start = colon + 1, from = start)
        parts.push_back(argument.substr(start, colon - start));
    // The text after the last colon is the final field; after a trailing colon it is empty, which
    // stoi rejects.
    parts.push_back(argument.substr(start));
    if (parts[0].empty() || parts.size() > 4)
        return false;
    MZoneSettings settings = defaultZoneSettings();
    try {
        // stoi reads a leading number and ignores what follows ("60x" gives 60); no digits or an
        // out-of-range value throws.
        if (parts.size() > 1)
            settings.rootKey = std::stoi(parts[1]);
        if (parts.size() > 2)
            settings.keyLow = std::stoi(parts[2]);
        if (parts.size() > 3)
            settings.keyHigh = std::stoi(parts[3]);
    } catch (const std::exception&) {
        return false;
    }
    zone.samplePath = parts[0];
    zone.settings = settings;
    return true;
}

// Loop points and unity note from the WAV's own smpl chunk replace the defaults.
void applySampleChunk(ZoneSpec& zone, const SampleChunk& chunk, bool rootGiven)
{
    MZoneSettings& settings = zone.settings;
    // A root key from the command line wins over the file's unity note.
    if (!rootGiven)
        settings.rootKey = chunk.unityNote;
    if (chunk.hasLoop) {
        settings.loopMode = codeOf(LoopMode::loop);
        // Negative loop points from the file become 0 before the cast to unsigned.
        settings.loopStart = static_cast<std::uint64_t>(std::max(chunk.loopStart, 0));
        settings.loopEnd = static_cast<std::uint64_t>(std::max(chunk.loopEnd, 0));
    }
}

std::string builtInLayout()
{
    return std::string(kDefaultPlayerLayout, kDefaultPlayerLayoutLength);
}

// The layout text is stored NUL-terminated, so a file holding a NUL byte
// cannot be stored whole.
bool readLayoutFile(const std::string& path, std::string& layout)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    layout.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Fails on a read error or on any NUL byte; layout may still hold the text read.
    return !in.bad() && layout.find('\0') == std::string::npos;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    InstrumentSpec spec;
    // The plug-in's library passes over files without an author.
    spec.author = kovwin::identity::vendorName;
    SampleFormat format;
    std::string outPath;
    std::string demoPath;
    std::optional<std::string> layout;
    // Set once any option other than --demo or a layout option appears, so that a demo request
    // mixed with instrument options can be refused later.
    bool instrumentOptions = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& option = args[i];
        // A value-taking option given last matches no branch and ends in the usage message.
        const bool hasValue = i + 1 < args.size();
        const bool demoOrLayout
            = option == "--demo" || option == "--default-layout" || option == "--layout" || option == "--no-layout";
        instrumentOptions = instrumentOptions || !demoOrLayout;
        // Only the first --demo and the first layout option are taken; a repeat falls through to
        // the usage message.
        if (hasValue && option == "--demo" && demoPath.empty()) {
            demoPath = args[++i];
        } else if (option == "--default-layout" && !layout) {
            layout = builtInLayout();
        } else if (option == "--no-layout" && !layout) {
            // An empty layout is kept by value_or below instead of the built-in one.
            layout.emplace();
        } else if (hasValue && option == "--layout" && !layout) {
            const std::string layoutPath = args[++i];
            layout.emplace();
            if (!readLayoutFile(layoutPath, *layout)) {
                std::fprintf(stderr, "kovwin-write-instrument: cannot read a layout from %s\n", layoutPath.c_str());
                return 1;
            }
        } else if (option == "--embedded") {
            spec.embedded = true;
        } else if (option == "--float") {
            format.sixteenBit = false;
        } else if (option == "--stream") {
            format.streaming = true;
        } else if (hasValue && option == "--out") {
            outPath = args[++i];
        } else if (hasValue && option == "--name") {
            spec.name = args[++i];
        } else if (hasValue && option == "--author") {
            spec.author = args[++i];
        } else if (hasValue && option == "--polyphony") {
            // atoi gives 0 for text without a leading number.
            format.polyphony = std::atoi(args[++i].c_str());
        } else if (hasValue && option == "--group") {
            spec.groups.push_back(GroupSpec {});
            spec.groups.back().name = args[++i];
        } else if (hasValue && option == "--zone") {
            ZoneSpec zone;
            const std::string argument = args[++i];
            if (!parseZone(argument, zone)) {
                std::fprintf(stderr, "kovwin-write-instrument: bad zone %s\n", argument.c_str());
                return 2;
            }
            std::optional<SampleChunk> chunk;
            // Each WAV is read as its zone is parsed, so an unreadable file stops the run before
            // anything is written.
            const auto sample = readWav(zone.samplePath, &chunk);
            if (!sample) {
                std::fprintf(stderr, "kovwin-write-instrument: %s is not an integer PCM WAV file\n", zone.samplePath.c_str());
                return 1;
            }
            if (chunk)
                applySampleChunk(zone, *chunk, argument.find(':') != std::string::npos);
            // Samples are keyed by path: zones naming the same WAV share one entry, with the later
            // read replacing it.
            spec.samples[zone.samplePath] = *sample;
            // Zones given before any --group go into a default group.
            if (spec.groups.empty())
                spec.groups.push_back(GroupSpec {});
            spec.groups.back().zones.push_back(zone);
        } else {
            printUsage();
            return 2;
        }
    }
    if (!demoPath.empty()) {
        // The demo is complete in itself: only a layout may be added to it.
        if (instrumentOptions) {
            printUsage();
            return 2;
        }
        InstrumentSpec demo = makeDemoInstrument();
        demo.layout = layout.value_or(builtInLayout());
        if (!writeInstrument(demoPath, demo)) {
            std::fprintf(stderr, "kovwin-write-instrument: cannot write %s\n", demoPath.c_str());
            return 1;
        }
        return 0;
    }
    // An output path and at least one group are needed; a --group without zones passes this check.
    if (outPath.empty() || spec.groups.empty()) {
        printUsage();
        return 2;
    }
    spec.layout = layout.value_or(builtInLayout());
    // Built after all options are read, so --float, --stream and --polyphony count wherever they
    // appear.
    spec.settings = defaultInstrumentSettings(format);
    // Only the first group's settings are replaced, with the stored active flag set.
    spec.groups.front().settings = defaultGroupSettings(true);
    if (!spec.embedded)
        spec.samples.clear();
    if (!writeInstrument(outPath, spec)) {
        std::fprintf(stderr, "kovwin-write-instrument: cannot write %s\n", outPath.c_str());
        return 1;
    }
    return 0;
}
