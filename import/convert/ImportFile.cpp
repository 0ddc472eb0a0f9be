/*
 * Chooses a reader by the file's extension, reports progress 0 at the start, and passes a read
 * source to convertSource. A failed read becomes an ImportResult that names the file.
 */
#include "import/convert/ImportFile.h"

#include "import/convert/ConvertSource.h"
#include "import/sfz/SfzReader.h"
#include "import/soundfont/SoundFontReader.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace kovwin::importer {

namespace fs = std::filesystem;

namespace {

std::string lowerExtension(const fs::path& path)
{
    // extension() keeps the dot, so "Kit.SF2" gives ".sf2".
    std::string extension = path.extension().u8string();
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

ReadResult readSource(const std::string& sourcePath, const ImportOptions& options)
{
    const std::string extension = lowerExtension(fs::u8path(sourcePath));
    if (extension == ".sfz")
        return readSfz(sourcePath);
    // Only a SoundFont gets options.presets.
    if (extension == ".sf2")
        return readSoundFont(sourcePath, options.presets);
    ReadResult unknown;
    unknown.reason = "not an SFZ file or a SoundFont (.sfz, .sf2)";
    return unknown;
}

} // namespace

ImportResult importFile(const std::string& sourcePath, const ImportOptions& options)
{
    if (options.progress)
        options.progress(0.0);
    ReadResult read = readSource(sourcePath, options);
    // A failed read returns before convertSource, so no folder is made or replaced.
    if (!read.ok) {
        ImportResult failed;
        failed.reason = "cannot import " + fs::u8path(sourcePath).filename().u8string() + ": " + read.reason;
        return failed;
    }
    return convertSource(std::move(read.source), sourcePath, options);
}

} // namespace kovwin::importer
