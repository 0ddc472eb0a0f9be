/*
 * Fixtures for load tests. A scratch folder gives each test its own directory. A delegate records
 * load progress and answers missing-sample lookups. Builders write instrument files and
 * ramp-sample specs. rampInstrument either embeds each ramp in the spec or writes it as a WAV
 * beside the instrument, so one spec can test both sample sources.
 */
#include "support/InstrumentFixtures.h"

#include "tools/instrument-writer/WavFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace kovwin::test {

ScratchFolder::ScratchFolder(const std::string& name)
{
    static std::atomic<int> counter { 0 };
    // The process id and a process-wide atomic counter keep folders apart across parallel test
    // processes and for repeated names within one process.
    folder = ::testing::TempDir() + "kovwin-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" + name;
    std::filesystem::create_directories(folder);
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ignored;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(folder, ignored);
}

bool LoadSpy::loadProgress(float fraction, const std::string&, const std::string& samplePath)
{
    progress.push_back(fraction);
    progressPaths.push_back(samplePath);
    // Returns false only on the call whose index equals cancelAt: with 2, the third call cancels;
    // the default of -1 never matches.
    return static_cast<int>(progress.size()) - 1 != cancelAt;
}

void LoadSpy::locateMissingSample(const std::string& missingPath, char replacementPath[512])
{
    lookups.push_back(missingPath);
    std::memcpy(replacementPath, answer.data(), std::min<std::size_t>(answer.size(), 512));
    if (answer.size() < 512)
        replacementPath[answer.size()] = '\0';
}

std::string writeBytes(const ScratchFolder& folder, const std::string& name, const std::vector<std::uint8_t>& bytes)
{
    const std::string path = folder.file(name);
    // A failed write is recorded as a test failure, but the path is still returned.
    EXPECT_TRUE(writer::writeFile(path, bytes)) << path;
    return path;
}

std::string writeInstrumentFile(const ScratchFolder& folder, const std::string& name, const writer::InstrumentSpec& spec)
{
    return writeBytes(folder, name, writer::encodeInstrument(spec).bytes);
}

writer::InstrumentSpec rampInstrument(const ScratchFolder& folder, bool embedded, int groups, int zonesPerGroup,
    std::int64_t frames, std::int32_t channels, const writer::SampleFormat& format)
{
    writer::InstrumentSpec spec;
    spec.embedded = embedded;
    spec.name = "Ramps";
    spec.settings = writer::defaultInstrumentSettings(format);
    int sampleIndex = 0;
    for (int g = 0; g < groups; ++g) {
        writer::GroupSpec group;
        group.name = "Group " + std::to_string(g);
        for (int z = 0; z < zonesPerGroup; ++z, ++sampleIndex) {
            // sampleIndex keeps counting across groups. With frames 256 and two groups of three
            // zones, samples s0 to s5 are 256 to 261 frames long.
            writer::SampleData data = writer::makeRamp(frames + sampleIndex, channels);
            writer::ZoneSpec zone;
            zone.samplePath = "s" + std::to_string(sampleIndex) + ".wav";
            // Keys start again at 36 in each group.
            zone.settings.keyLow = zone.settings.keyHigh = zone.settings.rootKey = 36 + z;
            if (embedded)
                spec.samples[zone.samplePath] = data;
            else
                EXPECT_TRUE(writer::writeWav(folder.file(zone.samplePath), data));
            group.zones.push_back(zone);
        }
        spec.groups.push_back(group);
    }
    return spec;
}

} // namespace kovwin::test
