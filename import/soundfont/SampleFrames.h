#pragma once

#include "import/model/ImportedInstrument.h"

#include <cstdint>
#include <memory>
#include <string>

// A SoundFont sample's frames, read from the file when asked: one sample, or
// two linked ones as the left and right channel of one stereo sample.
namespace kovwin::importer::soundfont {

struct SampleDataLayout {
    std::string path;
    std::int64_t fileSize = 0;         // as read; a file that changed size is not trusted
    std::int64_t sampleDataOffset = 0; // the 16-bit points
    std::int64_t lowByteOffset = -1;   // the 24-bit low bytes, -1: none
};

// Each channel's first data point; the frames must lie inside the data (the
// reader checks that before making one).
std::shared_ptr<const FrameSource> makeSampleFrames(std::shared_ptr<const SampleDataLayout> layout,
    std::int64_t frames, std::int64_t leftStart, std::int64_t rightStart /* -1: mono */);

} // namespace kovwin::importer::soundfont
