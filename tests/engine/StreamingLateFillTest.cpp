#include "engine/voice/MDSVoice.h"
#include "engine/instrument/MInstrument.h"
#include "engine/streaming/StreamFillHook.h"
#include "engine/streaming/StreamServiceGate.h"
#include "support/EngineScene.h"
#include "support/InstrumentFixtures.h"
#include "support/MInstrumentTestPeer.h"
#include "tools/instrument-writer/WavFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <deque>
#include <memory>
#include <thread>
#include <vector>

// Streams from WAV files whose fills come late: a late fill must be heard
// late, at the frames it holds, never lost, and the voice must keep its place
// in the sample while it waits.

using namespace kovwin;

namespace {

constexpr std::int32_t kRate = 44100;

// A looped 660 Hz sine of 24,000 frames in a WAV file, one zone over every key.
struct SineInstrument {
    std::int32_t preloadFrames = 4096;
    std::int64_t frames = 24000;

    writer::InstrumentSpec spec(const test::ScratchFolder& folder, bool streaming) const
    {
        writer::SampleData data;
        data.sampleRate = kRate;
        data.channels = 2;
        for (std::int64_t i = 0; i < frames; ++i) {
            const auto value = static_cast<float>(0.5 * std::sin(2.0 * M_PI * 660.0 * static_cast<double>(i) / kRate));
            data.values.push_back(value);
            data.values.push_back(-value);
        }
        EXPECT_TRUE(writer::writeWav(folder.file("sine.wav"), data));
        writer::SampleFormat format;
        format.streaming = streaming;
        format.preloadFrames = preloadFrames;
        format.polyphony = 2;
        writer::InstrumentSpec result;
        result.settings = writer::defaultInstrumentSettings(format);
        writer::GroupSpec group;
        writer::ZoneSpec zone;
        zone.samplePath = "sine.wav";
        zone.settings.fixedPitch = 1;
        zone.settings.loopMode = codeOf(LoopMode::loop);
        zone.settings.loopStart = 0;
        zone.settings.loopEnd = static_cast<std::uint32_t>(frames);
        zone.settings.end = static_cast<std::uint32_t>(frames);
        group.zones.push_back(zone);
        result.groups.push_back(group);
        return result;
    }
};

std::unique_ptr<MInstrument> load(const test::ScratchFolder& folder, const SineInstrument& sine, bool streaming)
{
    auto instrument = std::make_unique<MInstrument>();
    const std::string name = streaming ? "streamed.tak" : "memory.tak";
    EXPECT_TRUE(instrument->loadFromFile(test::writeInstrumentFile(folder, name, sine.spec(folder, streaming))));
    return instrument;
}

MZone* onlyZone(MInstrument& instrument)
{
    return instrument.groupAt(0)->zones.at(0).get();
}

// The left channel of one note on the first voice, sample by sample; before
// each sample serve(i) may serve the stream.
template <typename Serve>
std::vector<float> playNote(MInstrument& instrument, int samples, Serve&& serve)
{
    MVoice* voice = instrument.voiceSlots().at(0);
    EXPECT_TRUE(voice->startNote(onlyZone(instrument), 60, 127, 0));
    std::vector<float> out;
    for (int i = 0; i < samples; ++i) {
        serve(i);
        float left = 0, right = 0;
        EXPECT_TRUE(voice->renderSample(left, right));
        out.push_back(left);
    }
    return out;
}

// A disk that answers `late` samples after it is asked (at the note start
// and at each buffer switch), except while it hangs: then nothing is served
// until the hang ends.
struct LateDisk {
    int late = 0;
    int hangFrom = -1;
    int hangUntil = -1;
};

struct LateFillCase {
    const char* name;
    std::int32_t preloadFrames;
    LateDisk disk;
    int samples;
    // Share of the samples after the preload that must sound, at least.
    double soundingShare;
};

} // namespace

class StreamingLateFill : public testing::TestWithParam<LateFillCase> {};

// Every sample is either the in-memory voice's sample (its chunk was there)
// or silence (not yet): a late chunk plays at its own frames and never shifts
// the ones after it. A fill that arrives inside its chunk is heard from there
// on, and once the disk answers in time again the note plays on exactly as
// the memory voice does.
TEST_P(StreamingLateFill, PlaysTheFramesThatArrivedAtTheirPlaceAndSoundsAgainOnceCaughtUp)
{
    const LateFillCase& c = GetParam();
    test::ScratchFolder folder("late-fill");
    SineInstrument sine;
    sine.preloadFrames = c.preloadFrames;
    auto memory = load(folder, sine, false);
    auto streamed = load(folder, sine, true);
    auto* voice = dynamic_cast<MDSVoice*>(streamed->voiceSlots().at(0));
    ASSERT_NE(voice, nullptr);

    const std::vector<float> expected = playNote(*memory, c.samples, [](int) {});
    // The streaming thread stays out: the disk below serves by hand.
    StreamServiceGate::LoadingScope keepThreadOut(MInstrumentTestPeer::streamGate(*streamed));
    std::deque<int> asks { 0 };
    std::int64_t chunk = -1;
    const std::vector<float> actual = playNote(*streamed, c.samples, [&](int i) {
        if (voice->currentStreamChunk() != chunk) {
            chunk = voice->currentStreamChunk();
            asks.push_back(i);
        }
        const bool hanging = i >= c.disk.hangFrom && i < c.disk.hangUntil;
        if (hanging || asks.empty() || asks.front() + c.disk.late > i)
            return;
        while (!asks.empty() && asks.front() + c.disk.late <= i)
            asks.pop_front();
        voice->serviceStream();
    });

    ASSERT_EQ(actual.size(), expected.size());
    const int caughtUp = c.disk.hangUntil;
    int sounding = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const int at = static_cast<int>(i);
        if (actual[i] == 0.0f && expected[i] != 0.0f) {
            ASSERT_GE(at, c.preloadFrames) << "the preload is always there";
            ASSERT_LT(at, caughtUp > 0 ? caughtUp : c.samples) << "silence after the disk caught up";
            continue;
        }
        ASSERT_EQ(actual[i], expected[i]) << "sample " << i << ": a chunk played at the wrong place";
        if (at >= c.preloadFrames)
            ++sounding;
    }
    EXPECT_GE(sounding, static_cast<int>(c.soundingShare * (c.samples - c.preloadFrames)));
    const bool lateForItsBuffer = c.disk.late > c.preloadFrames || caughtUp > 0;
    EXPECT_EQ(voice->lateBufferSwitches() > 0, lateForItsBuffer);
}

INSTANTIATE_TEST_SUITE_P(
    Disks, StreamingLateFill,
    testing::Values(
        // 40 blocks of 512 with every fill 20 ms (882 frames) late.
        LateFillCase { "EachFill20msLate", 4096, { 882, -1, -1 }, 40 * 512, 1.0 },
        // Small buffers, every fill three quarters of a buffer late.
        LateFillCase { "ManySmallLateFills", 64, { 48, -1, -1 }, 6000, 1.0 },
        // Every fill arrives 36 frames into its 64-frame chunk: the rest of
        // each chunk, 28 frames, is heard.
        LateFillCase { "EachFillLaterThanItsBuffer", 64, { 100, -1, -1 }, 6000, 0.4 },
        // The disk hangs for eight buffers, then answers at once again.
        LateFillCase { "DiskHangsThenCatchesUp", 64, { 0, 300, 812 }, 6000, 0.85 }),
    [](const testing::TestParamInfo<LateFillCase>& disk) { return std::string(disk.param.name); });

namespace {

std::atomic<int> fillsStarted { 0 };

void twentyMillisecondsLate(const void*)
{
    fillsStarted.fetch_add(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

} // namespace

// The streaming thread itself, each fill 20 ms late, while blocks render at
// the pace of a real-time host: the note sounds in every block after its
// preload, as the in-memory voice does.
TEST(StreamingLateFillThread, AStreamedNoteKeepsSoundingWhenEachFillIsTwentyMillisecondsLate)
{
    test::ScratchFolder folder("late-thread");
    SineInstrument sine;
    auto streamed = load(folder, sine, true);
    test::renderBlock(*streamed, 2, 512); // takes the load's controller reset
    fillsStarted = 0;
    setStreamFillHookForTesting(&twentyMillisecondsLate);
    test::sendMidi(*streamed, 0x90, 60, 127);
    constexpr int kBlocks = 40;
    constexpr int kBlockFrames = 512;
    const auto blockTime = std::chrono::microseconds(1000000LL * kBlockFrames / kRate);
    auto due = std::chrono::steady_clock::now();
    std::vector<float> peaks;
    for (int block = 0; block < kBlocks; ++block) {
        std::this_thread::sleep_until(due);
        due += blockTime;
        const auto out = test::renderBlock(*streamed, 2, kBlockFrames);
        float peak = 0.0f;
        for (float value : out[0])
            peak = std::max(peak, std::fabs(value));
        peaks.push_back(peak);
    }
    setStreamFillHookForTesting(nullptr);
    // Blocks wholly after the preload (4096 frames: the first 8 blocks).
    int silentBlocks = 0;
    for (int block = 9; block < kBlocks; ++block)
        if (peaks[static_cast<std::size_t>(block)] < 0.01f)
            ++silentBlocks;
    EXPECT_EQ(silentBlocks, 0);
    EXPECT_GE(fillsStarted.load(), 4);
}
