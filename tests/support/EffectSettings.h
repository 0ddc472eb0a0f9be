#pragma once

#include "engine/settings/MInstrumentSettings.h"

namespace kovwin::test {

// A zeroed settings block whose effect fields hold a new instrument's
// defaults, every effect switched off.
MInstrumentSettings defaultEffectSettings();

} // namespace kovwin::test
