#pragma once

#include "import/model/ReadResult.h"

#include <string>

namespace kovwin::importer {

// Reads an SFZ file (and the files it includes) into one instrument named
// after the file. Sample files are checked and, where the engine cannot read
// them as they are, decoded lazily. A file that cannot be read gives ok =
// false with a one-line reason; what is read but cannot be held is reported.
//
// Any thread but the audio thread; it reads files and allocates.
ReadResult readSfz(const std::string& path);

} // namespace kovwin::importer
