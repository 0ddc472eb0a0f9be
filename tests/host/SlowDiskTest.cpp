// A host on a slow disk: every read of the instrument folder is held (the
// slow-read shim, preloaded by CTest), while the host scans the bundle,
// creates instances and destroys them in the middle of their first load.
// Destruction must end within about one read, without a thread killed (which
// AddressSanitizer builds would see as a use-after-free).
#include "HostFixture.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#ifndef _WIN32
#include <dlfcn.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <ostream>

namespace {

using kovwin::host::BundleSandbox;

using Configure = void (*)(const char* folder, long milliseconds);

Configure slowReadShim()
{
#ifdef _WIN32
    return nullptr; // the shim is a Linux preload
#else
    return reinterpret_cast<Configure>(dlsym(RTLD_DEFAULT, "kovwin_slow_read_configure"));
#endif
}

constexpr long kSlowReadMs = 1500;
// One read under way plus half a second, with room for a loaded machine.
constexpr juce::uint32 kDestructionBoundMs = 3000;
constexpr int kRounds = 3;

bool writeTone(const juce::File& file, int channels, int frames)
{
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> out = file.createOutputStream();
    if (out == nullptr)
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(out.get(), 44100.0, static_cast<unsigned>(channels), 16, {}, 0));
    if (writer == nullptr)
        return false;
    out.release();
    juce::AudioBuffer<float> tone(channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            tone.setSample(c, i, 0.5f * std::sin(0.094f * static_cast<float>(i)));
    return writer->writeFromAudioSampleBuffer(tone, 0, frames);
}

struct SlowLoad {
    const char* name;
    // Each read of the instrument folder is held this long.
    long readMs;
    std::function<bool(const juce::File& folder)> write;
};

// Test names and listings show the load's name, not the struct's bytes.
void PrintTo(const SlowLoad& load, std::ostream* os)
{
    *os << load.name;
}


// Twelve streamed zones of their own WAV files: a load of many reads.
bool writeManyZones(const juce::File& folder)
{
    juce::StringArray arguments { "--out", folder.getChildFile("Many.tak").getFullPathName(), "--author", "Tests", "--stream" };
    for (int z = 0; z < 12; ++z) {
        const juce::File wav = folder.getChildFile("tone" + juce::String(z) + ".wav");
        if (!writeTone(wav, 2, 24000))
            return false;
        arguments.addArray({ "--zone", wav.getFullPathName() + ":" + juce::String(48 + z) });
    }
    return kovwin::host::runInstrumentWriter(arguments, folder.getChildFile("Many.tak"));
}

// The largest pool of long stream buffers the instrument writer makes: the
// load's longest step is building it.
bool writeHugePool(const juce::File& folder)
{
    const juce::File wav = folder.getChildFile("mono.wav");
    return writeTone(wav, 1, 4000)
        && kovwin::host::runInstrumentWriter({ "--out", folder.getChildFile("Pool.tak").getFullPathName(), "--author", "Tests", "--stream",
                                               "--polyphony", "2048", "--zone", wav.getFullPathName() },
                                             folder.getChildFile("Pool.tak"));
}

// A sample that is not there: the load walks the folders for it and then
// waits at the folder chooser (where there is a display).
bool writeMissingSample(const juce::File& folder)
{
    const juce::File wav = folder.getChildFile("gone.wav");
    const bool written = writeTone(wav, 2, 4000)
        && kovwin::host::runInstrumentWriter({ "--out", folder.getChildFile("Missing.tak").getFullPathName(), "--author", "Tests", "--zone",
                                               wav.getFullPathName() },
                                             folder.getChildFile("Missing.tak"));
    return written && wav.deleteFile();
}

class SlowDisk : public testing::TestWithParam<SlowLoad> {};

TEST_P(SlowDisk, DestroyingInstancesWhileTheyLoadEndsWithinAboutOneRead)
{
    const Configure configure = slowReadShim();
    if (configure == nullptr)
        GTEST_SKIP() << "runs with the slow-read shim preloaded (see tests/host/CMakeLists.txt)";
    BundleSandbox sandbox;
    const juce::File folder = sandbox.instrumentFolder();
    configure(folder.getFullPathName().toRawUTF8(), 0);
    if (!GetParam().write(folder))
        GTEST_SKIP() << "the instrument writer is not part of this build";
    configure(folder.getFullPathName().toRawUTF8(), GetParam().readMs);

    juce::uint32 longest = 0;
    for (int round = 0; round < kRounds; ++round) {
        // Scanning the bundle and creating the instance start its first load.
        auto plugin = kovwin::host::loadPlugin(sandbox.bundle());
        ASSERT_NE(plugin, nullptr);
        // Destroyed at different points of the load.
        juce::Thread::sleep(100 + 250 * round);
        const juce::uint32 start = juce::Time::getMillisecondCounter();
        plugin.reset();
        const juce::uint32 took = juce::Time::getMillisecondCounter() - start;
        longest = std::max(longest, took);
        EXPECT_LT(took, kDestructionBoundMs) << "round " << round;
    }
    configure(nullptr, 0);
    RecordProperty("LongestDestructionMs", static_cast<int>(longest));
    std::printf("longest destruction during a load: %u ms\n", static_cast<unsigned>(longest));
}

INSTANTIATE_TEST_SUITE_P(
    Loads, SlowDisk,
    testing::Values(SlowLoad { "ManyZones", kSlowReadMs, writeManyZones },
                    SlowLoad { "HugePool", 0, writeHugePool },
                    // Reads at full speed, so that the load reaches the
                    // chooser before the instance goes.
                    SlowLoad { "MissingSampleAtItsChooser", 0, writeMissingSample }),
    [](const testing::TestParamInfo<SlowLoad>& load) { return std::string(load.param.name); });

} // namespace
