#pragma once

#include "import/model/ReadResult.h"

#include <string>
#include <utility>
#include <vector>

// Reads a SoundFont 2 file (versions 2.01 to 2.04): its presets become
// instruments, its samples decoded samples that read their frames from the
// file on demand. A damaged or forged file gives ok=false with a one-line
// reason, or a report line for what could be skipped; never more memory than
// a small multiple of the file's own size.
//
// Any thread but the audio thread: these read files and allocate.
namespace kovwin::importer {

struct PresetInfo {
    int bank = 0;
    int program = 0;
    std::string name;
};

// presets: the (bank, program) pairs to read; empty: all of them.
ReadResult readSoundFont(const std::string& path, const std::vector<std::pair<int, int>>& presets);

// The file's presets in the file's order; false with a reason when it cannot be read.
bool listSoundFontPresets(const std::string& path, std::vector<PresetInfo>& out, std::string& reason);

} // namespace kovwin::importer
