#pragma once

#include "import/convert/SampleFacts.h"

#include <optional>
#include <string>

namespace kovwin::importer {

// The facts of a WAV file as the engine itself reads it (frames, its first
// loop); nullopt when the engine cannot play it. Reads only the header.
std::optional<SampleFacts> readWavFacts(const std::string& path);

} // namespace kovwin::importer
