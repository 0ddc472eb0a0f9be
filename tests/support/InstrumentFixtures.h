#pragma once

#include "engine/instrument/TakDelegate.h"
#include "tools/instrument-writer/InstrumentWriter.h"

#include <functional>
#include <string>
#include <vector>

namespace kovwin::test {

// A folder of its own below the test temp folder, removed with its contents
// when the object goes.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& name);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return folder; }
    std::string file(const std::string& name) const { return folder + "/" + name; }

private:
    std::string folder;
};

// Records what a load reports and answers missing-sample requests.
class LoadSpy : public TakDelegate {
public:
    bool loadProgress(float fraction, const std::string& groupName, const std::string& samplePath) override;
    void activeGroupsChanged() override { ++activeGroupChanges; }
    void locateMissingSample(const std::string& missingPath, char replacementPath[512]) override;
    void settingsApplied() override { ++settingsApplications; }

    std::vector<float> progress;
    std::vector<std::string> progressPaths;
    std::vector<std::string> lookups;
    // Written into the answer buffer as given (not terminated when it fills
    // all 512 bytes); empty leaves the buffer empty.
    std::string answer;
    // The progress call with this index (0-based) returns false.
    int cancelAt = -1;
    int activeGroupChanges = 0;
    int settingsApplications = 0;
};

// Writes the instrument into the folder and returns its path.
std::string writeInstrumentFile(const ScratchFolder& folder, const std::string& name, const writer::InstrumentSpec& spec);
std::string writeBytes(const ScratchFolder& folder, const std::string& name, const std::vector<std::uint8_t>& bytes);

// One group of zones that each name their own sample ("s0.wav", "s1.wav", …),
// each sample a distinct ramp; WAV files are written into the folder when the
// instrument does not embed its samples.
writer::InstrumentSpec rampInstrument(const ScratchFolder& folder, bool embedded, int groups, int zonesPerGroup,
    std::int64_t frames = 256, std::int32_t channels = 2, const writer::SampleFormat& format = {});

} // namespace kovwin::test
