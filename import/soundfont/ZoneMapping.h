#pragma once

#include "import/model/ImportedInstrument.h"
#include "import/soundfont/Generator.h"
#include "import/soundfont/Hydra.h"

#include <array>
#include <cstdint>

// A preset zone combined with an instrument zone, in the format's units,
// turned into a region of the neutral model.
namespace kovwin::importer::soundfont {

// Each generator's value once the preset's additions are made (ranges apart).
using GeneratorValues = std::array<int, kGeneratorCount>;

struct MappingRemarks {
    bool loopClamped = false;  // the loop reached outside the sample and was pulled in
    bool loopDropped = false;  // nothing of the loop was left inside the sample
};

// Level in dB per centibel of initial attenuation (see the note where it is set).
extern const double kAttenuationDbPerCentibel;

double timecentsToSeconds(int timecents);
double centibelsToLevel(int centibels);

// Everything but the sample, the key and velocity ranges.
Region mapZone(const GeneratorValues& values, const SampleHeader& sample, std::int64_t frames, MappingRemarks& remarks);

// The sample's own loop in its frames, if it lies inside the sample.
bool sampleLoop(const SampleHeader& sample, std::int64_t& start, std::int64_t& end);

} // namespace kovwin::importer::soundfont
