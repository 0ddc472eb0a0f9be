#pragma once

#include "import/model/ImportedInstrument.h"

#include <set>
#include <string>

namespace kovwin::importer {

// The instrument file's name (without extension) of an imported instrument:
// a SoundFont preset is named with its bank and program ("000-012 Marimba"),
// an SFZ file by its own name.
std::string instrumentFileStem(const ImportedInstrument& instrument, const std::string& sourceName);

// The file name of a decoded sample inside the Samples folder; its index
// keeps the names of samples with equal names apart.
std::string sampleFileName(const DecodedSample& sample, std::size_t index);

// Hands out names that differ from each other regardless of letter case
// (as on Windows and macOS file systems), numbering repeats.
class DistinctNames {
public:
    std::string take(const std::string& stem, const std::string& extension);

private:
    std::set<std::string> taken; // upper case
};

} // namespace kovwin::importer
