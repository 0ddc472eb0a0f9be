#pragma once

#include "engine/instrument/MInstrument.h"
#include "import/model/ImportedInstrument.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kovwin::test {

// Frames made up from their position, so that any written frame can be
// checked: value(frame, channel). Counts the largest piece asked for.
class PatternFrames : public importer::FrameSource {
public:
    PatternFrames(int channels, int bits, bool failing = false);
    bool read(std::int64_t first, std::int64_t count, std::int32_t* out) const override;
    std::int32_t value(std::int64_t frame, int channel) const;
    std::int64_t largestRead() const { return largest.load(); }

private:
    int channelCount;
    int bitsPerSample;
    bool fails;
    mutable std::atomic<std::int64_t> largest { 0 };
};

// A decoded sample of the pattern; loopEnd 0 gives no loop.
importer::DecodedSample patternSample(const std::string& name, std::int64_t frames, int channels = 1, int bits = 16,
    std::int64_t loopStart = 0, std::int64_t loopEnd = 0, bool failing = false);

// A region over every key and velocity playing decoded sample `sample`,
// told apart from others by its tune (cents), which the zone keeps.
importer::Region taggedRegion(int tag, int sample = 0);

// The engine loaded from an instrument file, or null when it does not load.
std::unique_ptr<MInstrument> loadInstrument(const std::string& path);

// Names of the entries of a folder (not recursive), sorted.
std::vector<std::string> folderEntries(const std::string& folder);

// The whole content of a file.
std::string fileText(const std::string& path);

} // namespace kovwin::test
