#pragma once

#include "import/model/ImportedInstrument.h"

#include <cstddef>
#include <string>

namespace kovwin::importer::sfz {

// Fills an ImportReport from hostile text without letting it grow with the
// text: past a limit, further warning lines and further distinct opcode
// names are only counted, and finish() says how many.
class BoundedReport {
public:
    explicit BoundedReport(ImportReport& target) : report(target) {}

    void warn(const std::string& line);
    void unsupported(const std::string& name);
    // Adds the summary lines of what was only counted; call once at the end.
    void finish();

private:
    static constexpr std::size_t kMaxWarnings = 100;
    static constexpr std::size_t kMaxUnsupportedNames = 256;

    ImportReport& report;
    std::size_t warningsLeftOut = 0;
};

} // namespace kovwin::importer::sfz
