#pragma once

#include "import/model/ImportedInstrument.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace kovwin::importer {

// Whether the engine can play a decoded sample once it is written as a WAV
// file: one or two channels, 16 or 24 bits, at least one frame, a sample
// rate a WAV header holds, and a data size a WAV file holds. Empty when it
// can; otherwise why not, for the report.
std::string whyNotWritable(const DecodedSample& sample);

struct SampleWriteOutcome {
    bool ok = false;
    bool abandoned = false;
    std::uint64_t bytes = 0;
};

// Writes a decoded sample as an integer PCM WAV file (its own width and
// channels; a "smpl" chunk with its root key and its loop, when it has one,
// as the engine reads it: loop end exclusive), reading its frames in pieces
// so that memory stays small whatever the sample's length. framesDone is
// called after each piece with the frames written. Stops early, with
// abandoned set, when abandon becomes true. Only for samples whyNotWritable
// accepts.
SampleWriteOutcome writeDecodedSample(const std::string& path, const DecodedSample& sample,
    const std::atomic<bool>* abandon, const std::function<void(std::int64_t)>& framesDone);

} // namespace kovwin::importer
