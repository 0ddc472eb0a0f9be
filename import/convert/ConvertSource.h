#pragma once

#include "import/convert/ImportFile.h"
#include "import/model/ImportedInstrument.h"

#include <string>

namespace kovwin::importer {

// The part of importFile after the source is read: fits the source's
// instruments, writes the samples that need writing and the instrument
// files into a folder of its own under options.outFolder, named after the
// source, through a staging folder. sourcePath is the file the source was
// read from (for names, and to refuse replacing the folder it lies in).
//
// Any thread but the audio thread.
ImportResult convertSource(ImportSource source, const std::string& sourcePath, const ImportOptions& options);

} // namespace kovwin::importer
