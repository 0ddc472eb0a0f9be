#pragma once

#include <cstdint>
#include <string>

namespace kovwin::importer {

// What the fitting of a region needs to know about its sample, whether it is
// a WAV file left where it is or a decoded sample the import writes.
struct SampleFacts {
    std::string storedPath;   // as the instrument file names it
    std::int64_t frames = 0;
    bool hasLoop = false;     // the sample's own loop (frames; end exclusive)
    std::int64_t loopStart = 0;
    std::int64_t loopEnd = 0;
    bool wide = false;        // more than 16 bits worth keeping
};

} // namespace kovwin::importer
