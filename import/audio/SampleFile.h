#pragma once

#include "import/model/ImportedInstrument.h"

#include <cstdint>
#include <string>

namespace kovwin::importer {

// A sample file as a region can use it: either a WAV file the engine reads as
// it is (wavPath set), or a decoded sample whose frames are read on demand.
struct OpenedSample {
    bool ok = false;
    std::string reason;           // one line, when !ok
    std::string wavPath;          // set when the file stays where it is
    DecodedSample decoded;        // otherwise (its name left for the caller)
    std::int64_t frames = 0;
    bool hasRootKey = false;      // the file names its own root key
    int rootKey = 60;
    bool stays() const { return !wavPath.empty(); }
};

// Opens the sample file at path (UTF-8 on Windows, any bytes elsewhere) and
// reads its header; no frames are read yet. Files are hostile: a file that
// cannot be read, has more than two channels, an absurd rate or length, or a
// format this build cannot decode gives ok = false with a reason.
//
// Any thread but the audio thread.
OpenedSample openSampleFile(const std::string& path);

} // namespace kovwin::importer
