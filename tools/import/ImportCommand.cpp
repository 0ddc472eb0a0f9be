/*
 * Turns the import tool's argument list into an ImportCommand and runs it. parseImportCommand must
 * succeed first; runImportCommand then either lists a SoundFont's presets or calls
 * importer::importFile with the chosen folder and presets, and prints the written instruments, the
 * report and the disk space used. Failures go to err and return exit code 1, and success returns
 * 0.
 */
#include "tools/import/ImportCommand.h"

#include "import/convert/ImportFile.h"
#include "import/soundfont/SoundFontReader.h"

#include <cstdio>
#include <cstdlib>
#include <ostream>

namespace kovwin::importtool {

namespace {

// 2^14 - 1, the largest 14-bit value.
constexpr int kHighestBankOrProgram = 16383;

// "BANK:PROGRAM", both whole numbers in range.
bool parsePreset(const std::string& text, std::pair<int, int>& preset)
{
    // Splits at the first colon, so a second colon ends up in the program part and fails its digit
    // check.
    const auto colon = text.find(':');
    if (colon == std::string::npos)
        return false;
    const auto number = [](const std::string& part, int& value) {
        // Digits only, 1 to 5 of them, so atoi cannot overflow before the range check; "00012"
        // gives 12, while "16384", "" and "-1" are rejected.
        if (part.empty() || part.size() > 5 || part.find_first_not_of("0123456789") != std::string::npos)
            return false;
        value = std::atoi(part.c_str());
        return value <= kHighestBankOrProgram;
    };
    return number(text.substr(0, colon), preset.first) && number(text.substr(colon + 1), preset.second);
}

// Below 1 MiB the size is shown in KB, otherwise in MB, with one decimal: 524288 gives "512.0 KB"
// and 1572864 gives "1.5 MB".
std::string readableSize(std::uint64_t bytes)
{
    char text[64];
    if (bytes < 1024 * 1024)
        std::snprintf(text, sizeof text, "%.1f KB", static_cast<double>(bytes) / 1024.0);
    else
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
    return text;
}

int listPresets(const ImportCommand& command, std::ostream& out, std::ostream& err)
{
    std::vector<importer::PresetInfo> presets;
    std::string reason;
    if (!importer::listSoundFontPresets(command.source, presets, reason)) {
        err << "kovwin-import: cannot read " << command.source << ": " << reason << "\n";
        return 1;
    }
    for (const auto& preset : presets) {
        char number[32];
        // Zero-padded to at least three digits: bank 0, program 5 prints "000:005".
        std::snprintf(number, sizeof number, "%03d:%03d", preset.bank, preset.program);
        out << number << "  " << preset.name << "\n";
    }
    return 0;
}

void printReport(const importer::ImportReport& report, std::ostream& out)
{
    // Prints nothing at all when there is nothing to report.
    if (report.unsupported.empty() && report.warnings.empty())
        return;
    out << "Not imported or played differently:\n";
    for (const auto& [name, count] : report.unsupported)
        out << "  " << name << ": " << count << (count == 1 ? " time" : " times") << ", not imported\n";
    for (const auto& line : report.warnings)
        out << "  " << line << "\n";
}

} // namespace

const char* importUsage()
{
    return "usage: kovwin-import SOURCE [--out FOLDER] [--preset BANK:PROGRAM]... [--list]";
}

bool parseImportCommand(const std::vector<std::string>& arguments, ImportCommand& command, std::string& reason)
{
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        // Without a following argument, --out or --preset falls through to the "--" branch and is
        // reported as incomplete.
        const bool hasValue = i + 1 < arguments.size();
        if (a == "--out" && hasValue) {
            // When --out is repeated, the last one wins.
            command.outFolder = arguments[++i];
        } else if (a == "--preset" && hasValue) {
            std::pair<int, int> preset;
            if (!parsePreset(arguments[++i], preset)) {
                reason = "--preset takes BANK:PROGRAM, not " + arguments[i];
                return false;
            }
            // Presets keep their order, and duplicates are kept.
            command.presets.push_back(preset);
        } else if (a == "--list") {
            command.list = true;
        } else if (a.rfind("--", 0) == 0) {
            reason = "unknown or incomplete option " + a;
            return false;
        } else if (command.source.empty()) {
            command.source = a;
        } else {
            reason = "one source at a time, not also " + a;
            return false;
        }
    }
    // --list also needs a source.
    if (command.source.empty()) {
        reason = "no source named";
        return false;
    }
    return true;
}

int runImportCommand(const ImportCommand& command, const std::string& defaultOutFolder, std::ostream& out, std::ostream& err)
{
    // --list ignores --out and --preset.
    if (command.list)
        return listPresets(command, out, err);

    importer::ImportOptions options;
    // An explicit --out wins; when both it and the default are empty, the run fails before
    // importing.
    options.outFolder = command.outFolder.empty() ? defaultOutFolder : command.outFolder;
    options.presets = command.presets;
    if (options.outFolder.empty()) {
        err << "kovwin-import: no instrument folder known: name one with --out\n";
        return 1;
    }
    const importer::ImportResult result = importer::importFile(command.source, options);
    if (!result.ok) {
        err << "kovwin-import: " << result.reason << "\n";
        return 1;
    }
    out << "Wrote " << result.instruments.size() << (result.instruments.size() == 1 ? " instrument" : " instruments")
        << " into " << result.folder << ":\n";
    for (const auto& path : result.instruments)
        out << "  " << path << "\n";
    printReport(result.report, out);
    out << "Disk space used: " << readableSize(result.bytesWritten) << "\n";
    return 0;
}

} // namespace kovwin::importtool
