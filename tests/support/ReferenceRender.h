#pragma once

#include "support/MInstrumentTestPeer.h"

namespace kovwin::test {

// The render written the plain way, one output sample at a time: dispatch,
// bend and gain smoothing, LFO, every voice, then each output pair. The
// engine's block render must give the same bits.
void referenceRender(MInstrument& engine, float** channels, int numChannels, int numSamples);

} // namespace kovwin::test
