#pragma once

#include "tools/instrument-writer/InstrumentWriter.h"

namespace kovwin::writer {

// A small embedded instrument of generated tones (no recorded audio): one
// looped zone per octave over the whole keyboard, so that a freshly installed
// plug-in has something to play.
InstrumentSpec makeDemoInstrument();

} // namespace kovwin::writer
