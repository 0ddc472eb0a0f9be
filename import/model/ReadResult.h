#pragma once

#include "import/model/ImportedInstrument.h"

#include <string>

namespace kovwin::importer {

// What a reader gives: the source's instruments, or why it could not be read
// (one line, for a user).
struct ReadResult {
    bool ok = false;
    std::string reason;
    ImportSource source;
};

} // namespace kovwin::importer
