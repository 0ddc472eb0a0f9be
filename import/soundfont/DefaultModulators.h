#pragma once

#include "import/soundfont/Hydra.h"

// Whether a modulator record only restates one every player applies anyway
// (velocity and volume to attenuation, pan, pitch wheel and the like), so
// that the import need not report it as something it cannot hold.
namespace kovwin::importer::soundfont {

bool isDefaultModulator(const ModulatorRecord& record);

} // namespace kovwin::importer::soundfont
