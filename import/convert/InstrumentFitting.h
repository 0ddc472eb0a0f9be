#pragma once

#include "import/convert/SampleFacts.h"
#include "import/model/ImportedInstrument.h"
#include "tools/instrument-writer/InstrumentWriter.h"

#include <functional>
#include <string>
#include <vector>

namespace kovwin::importer {

// The facts of a region's sample, or null when it cannot be played (then
// the region is left out and the caller has said why).
using SampleFactsLookup = std::function<const SampleFacts*(const SampleSource&)>;

struct FittedInstrument {
    writer::InstrumentSpec spec;
    // What of the source the instrument plays differently or not at all,
    // one line each with the number of regions concerned.
    std::vector<std::string> remarks;
};

// Fits one imported instrument onto KovWin groups and zones. A group holds
// what the engine keeps per group: how it becomes active (always, or by its
// key switch), whether it plays at note-off (release trigger), and how a
// cell's zones are chosen (all of them, in round robin, at random). Every
// other region value goes into the region's zone.
FittedInstrument fitInstrument(const ImportedInstrument& instrument, const std::string& author,
    const std::string& info, const SampleFactsLookup& factsOf);

} // namespace kovwin::importer
