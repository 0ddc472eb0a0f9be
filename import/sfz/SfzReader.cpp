/*
 * Reads an SFZ file into one instrument named after the file's stem, made valid UTF-8. The text
 * goes through readSfzText into an SfzInstrumentBuilder. A failed read empties the instruments and
 * samples, while an instrument without regions also fails but keeps what was read.
 */
#include "import/sfz/SfzReader.h"

#include "import/sfz/BoundedReport.h"
#include "import/sfz/SfzInstrumentBuilder.h"
#include "import/sfz/SfzPaths.h"
#include "import/sfz/SfzText.h"

namespace kovwin::importer {

ReadResult readSfz(const std::string& path)
{
    ReadResult result;
    ImportSource& source = result.source;
    sfz::BoundedReport report(source.report);
    const std::string stem = sfz::fileStem(path);
    source.name = sfz::toValidUtf8(stem);
    if (source.name != stem)
        report.warn("the file's name is not UTF-8; its instrument is named " + source.name);

    sfz::SfzInstrumentBuilder builder(path, source, report);
    source.instruments.front().name = source.name;
    std::string reason;
    const bool textRead = sfz::readSfzText(path, builder, report, reason);
    // Both are finished before the outcome is checked, so lines counted while reading reach the
    // report even when reading failed.
    builder.finish();
    report.finish();
    if (!textRead) {
        result.reason = sfz::toValidUtf8(stem) + " " + reason;
        source.instruments.clear();
        source.samples.clear();
        return result;
    }
    if (source.instruments.front().regions.empty()) {
        result.reason = source.name + " has no region that can be played";
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace kovwin::importer
