#include "engine/dsp/Tables.h"

#include <mutex>

namespace {

float pitchRatioStorage[kPitchRatioTableSize];
float gainStorage[kGainTableSize];
std::once_flag tablesBuilt;

void fillTables()
{
    for (int k = 0; k < kPitchRatioTableSize; ++k)
        pitchRatioStorage[k] = std::pow(2.0f, static_cast<float>(k - kPitchRatioTableCentre) / 1200.0f);
    for (int k = 0; k < kGainTableSize; ++k)
        gainStorage[k] = std::pow(10.0f, static_cast<float>(k - kGainTableTop) / 2000.0f);
}

// Also built while the module loads, so that code running before the first
// engine (tests of the effects, benchmarks) reads filled tables.
const bool builtAtLoad = (buildLookupTables(), true);

} // namespace

const float (&kPitchRatioTable)[kPitchRatioTableSize] = pitchRatioStorage;
const float (&kGainTable)[kGainTableSize] = gainStorage;

void buildLookupTables()
{
    std::call_once(tablesBuilt, fillTables);
}
