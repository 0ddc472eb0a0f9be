#pragma once

#include "import/soundfont/Hydra.h"

#include <cstdint>
#include <string>
#include <vector>

// A SoundFont file's structure: where its sample data lies (not read) and
// its preset data (read and checked). The RIFF walk trusts no size: every
// chunk must lie inside its parent and the file.
namespace kovwin::importer::soundfont {

struct SoundFontFile {
    std::int64_t fileSize = 0;
    std::int64_t sampleDataOffset = 0; // the 16-bit words of 'smpl'
    std::int64_t sampleDataPoints = 0;
    std::int64_t lowByteOffset = -1;   // the 'sm24' bytes; -1: none or unusable
    Hydra hydra;
    std::vector<std::string> warnings;
};

// False with a one-line reason when the file is not a SoundFont 2 file
// this reader can use.
bool readSoundFontFile(const std::string& path, SoundFontFile& out, std::string& reason);

} // namespace kovwin::importer::soundfont
