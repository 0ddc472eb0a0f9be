/*
 * Keeps an ImportReport small however much a file has to report. Warning lines past 100 are only
 * counted, and finish() adds one closing line with that count. Opcode names past 256 distinct ones
 * share a single catch-all entry.
 */
#include "import/sfz/BoundedReport.h"

namespace kovwin::importer::sfz {
namespace {

// The name under which opcodes beyond the distinct-name limit are counted.
const char* const kOtherOpcodes = "(other opcodes)";

} // namespace

void BoundedReport::warn(const std::string& line)
{
    if (report.warnings.size() < kMaxWarnings)
        report.warnings.push_back(line);
    else
        ++warningsLeftOut;
}

void BoundedReport::unsupported(const std::string& name)
{
    // A name already in the map keeps its own count even past the limit; only new names go under
    // "(other opcodes)", which then counts as already present itself.
    if (report.unsupported.size() < kMaxUnsupportedNames || report.unsupported.count(name) != 0)
        report.unsupportedOnce(name);
    else
        report.unsupportedOnce(kOtherOpcodes);
}

void BoundedReport::finish()
{
    if (warningsLeftOut > 0)
        report.warnings.push_back("and " + std::to_string(warningsLeftOut) + " more warnings");
    // Reset so that a second call does not add a second "and N more warnings" line.
    warningsLeftOut = 0;
}

} // namespace kovwin::importer::sfz
