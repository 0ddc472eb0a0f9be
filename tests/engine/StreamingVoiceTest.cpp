#include "engine/voice/MDSVoice.h"
#include "engine/instrument/MInstrument.h"
#include "engine/streaming/StreamFillHook.h"
#include "engine/streaming/StreamingThread.h"
#include "support/EngineScene.h"
#include "support/InstrumentFixtures.h"

#include "support/ReferenceRender.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace kovwin;

namespace {

constexpr std::int32_t kSmallBuffer = 64;

// Frames whose value repeats every `period` frames, so that a loop of that
// length is seamless in memory and in the unrolled stream alike.
writer::SampleData periodicRamp(std::int64_t frames, std::int32_t channels, std::int32_t sampleRate, std::int64_t period)
{
    writer::SampleData data;
    data.sampleRate = sampleRate;
    data.channels = channels;
    for (std::int64_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            data.values.push_back(static_cast<float>((i % period) * 3 + c * 7 - 150) / 1024.0f);
    return data;
}

struct OneZone {
    writer::SampleData sample;
    MZoneSettings zone = writer::defaultZoneSettings();
    bool int16 = true;
    std::int32_t polyphony = 2;
};

writer::InstrumentSpec oneZoneInstrument(const OneZone& z, bool streaming)
{
    writer::InstrumentSpec spec;
    spec.embedded = true;
    writer::SampleFormat format;
    format.sixteenBit = z.int16;
    format.streaming = streaming;
    format.preloadFrames = kSmallBuffer;
    format.polyphony = z.polyphony;
    spec.settings = writer::defaultInstrumentSettings(format);
    writer::GroupSpec group;
    group.zones.push_back({ "tone", z.zone });
    spec.groups.push_back(group);
    spec.samples["tone"] = z.sample;
    return spec;
}

std::unique_ptr<MInstrument> loadInstrument(const test::ScratchFolder& folder, const writer::InstrumentSpec& spec, const std::string& name)
{
    auto instrument = std::make_unique<MInstrument>();
    EXPECT_TRUE(instrument->loadFromFile(test::writeInstrumentFile(folder, name, spec)));
    return instrument;
}

MZone* firstZone(MInstrument& instrument)
{
    return instrument.groupAt(0)->zones.at(0).get();
}

// Renders one voice, serving its stream after every sample as a perfectly
// timely streaming thread would.
std::vector<float> renderVoice(MInstrument& instrument, int samples)
{
    MVoice* voice = instrument.voiceSlots().at(0);
    EXPECT_TRUE(voice->startNote(firstZone(instrument), 60, 127, 0));
    std::vector<float> out;
    for (int i = 0; i < samples; ++i) {
        instrument.refillStreams();
        float left = 0, right = 0;
        if (!voice->renderSample(left, right))
            break;
        out.push_back(left);
        out.push_back(right);
    }
    return out;
}

bool eventually(const std::function<bool()>& condition)
{
    for (int i = 0; i < 5000 && !condition(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return condition();
}

// For a voice that has not left its preload, playing a zone from frame 0 of
// a periodicRamp of period 50.
void expectBufferZeroFollowsThePreload(MVoice& voice)
{
    float left = 0, right = 0;
    voice.readFrame(0, left, right, true); // buffer 0: the frames after the preload
    EXPECT_FLOAT_EQ(left, ((kSmallBuffer % 50) * 3 - 150) / 1024.0f);
}

constexpr auto kGenerousWait = std::chrono::seconds(10);

// Holds the streaming thread inside every disk read for one voice until the
// test releases it (at the latest when the stall goes).
class ReadStall {
public:
    explicit ReadStall(const void* voice)
    {
        std::lock_guard<std::mutex> hold(mutex);
        target = voice;
        held = released = false;
        setStreamFillHookForTesting(&stall);
    }
    ~ReadStall()
    {
        release();
        setStreamFillHookForTesting(nullptr);
    }
    bool waitUntilHeld()
    {
        std::unique_lock<std::mutex> hold(mutex);
        return changed.wait_for(hold, kGenerousWait, [] { return held; });
    }
    void release()
    {
        std::lock_guard<std::mutex> hold(mutex);
        released = true;
        changed.notify_all();
    }

private:
    static void stall(const void* stream)
    {
        std::unique_lock<std::mutex> hold(mutex);
        if (stream != target)
            return;
        held = true;
        changed.notify_all();
        changed.wait(hold, [] { return released; });
    }

    static inline std::mutex mutex;
    static inline std::condition_variable changed;
    static inline const void* target = nullptr;
    static inline bool held = false;
    static inline bool released = false;
};

} // namespace

TEST(StreamingVoice, PlaysExactlyWhatTheMemoryVoicePlays)
{
    test::ScratchFolder folder("equivalence");
    for (const double increment : { 1.0, 1.5, 0.75 })
        for (const int interpolation : { 0, 1, 2 })
            for (const bool looped : { false, true })
                for (const std::int32_t channels : { 1, 2 }) {
                    SCOPED_TRACE(testing::Message() << "increment " << increment << " interpolation " << interpolation
                                                    << (looped ? " looped" : " one pass") << " channels " << channels);
                    OneZone z;
                    z.int16 = channels == 1;
                    z.sample = periodicRamp(1000, channels, static_cast<std::int32_t>(44100 * increment), 100);
                    z.zone.fixedPitch = 1;
                    z.zone.release = 1000.0f;
                    // The end keeps every interpolation neighbour inside the sample.
                    z.zone.end = 990;
                    if (looped) {
                        z.zone.loopMode = codeOf(LoopMode::loop);
                        z.zone.loopStart = 230;
                        z.zone.loopEnd = 530;
                    }
                    auto memory = loadInstrument(folder, oneZoneInstrument(z, false), "memory.tak");
                    auto streamed = loadInstrument(folder, oneZoneInstrument(z, true), "streamed.tak");
                    memory->settings().interpolation = streamed->settings().interpolation = interpolation;
                    ASSERT_NE(dynamic_cast<MDSVoice*>(streamed->voiceSlots().at(0)), nullptr);
                    const int samples = 3000;
                    const std::vector<float> expected = renderVoice(*memory, samples);
                    const std::vector<float> actual = renderVoice(*streamed, samples);
                    ASSERT_EQ(actual.size(), expected.size());
                    if (looped) {
                        ASSERT_EQ(actual.size(), 2u * samples);
                    }
                    for (std::size_t i = 0; i < expected.size(); ++i)
                        ASSERT_EQ(actual[i], expected[i]) << "value " << i;
                    EXPECT_EQ(static_cast<MDSVoice*>(streamed->voiceSlots()[0])->lateBufferSwitches(), 0);
                }
}

TEST(StreamingVoice, SwitchesBuffersEveryNOverIncrementSamplesAndWantsTheChunkAfterTheOnePlayed)
{
    test::ScratchFolder folder("switches");
    OneZone z;
    z.sample = periodicRamp(5000, 2, 88200, 100); // increment 2.0
    z.zone.fixedPitch = 1;
    auto instrument = loadInstrument(folder, oneZoneInstrument(z, true), "switch.tak");
    auto* voice = dynamic_cast<MDSVoice*>(instrument->voiceSlots().at(0));
    ASSERT_NE(voice, nullptr);
    // The streaming thread stays out: this test serves and counts by hand.
    StreamServiceGate::LoadingScope keepThreadOut(MInstrumentTestPeer::streamGate(*instrument));
    ASSERT_TRUE(voice->startNote(firstZone(*instrument), 60, 127, 0));
    EXPECT_EQ(voice->pendingRequests(), 3); // the restart and both buffers
    voice->serviceStream();
    EXPECT_EQ(voice->pendingRequests(), 0);

    const int samplesPerBuffer = kSmallBuffer / 2;
    const int playing[] = { -1, 0, 1, 0, 1 };
    // The switch out of the preload asks for nothing; each later one frees
    // the buffer just left for the chunk after the one played. Unserved, at
    // most both buffers wait: nothing queues up behind them.
    const int expectedPending[] = { 0, 1, 2, 2 };
    for (int s = 0; s < 4; ++s) {
        for (int i = 0; i < samplesPerBuffer; ++i) {
            ASSERT_EQ(voice->currentStreamBuffer(), playing[s]) << "sample " << i << " of stretch " << s;
            float left, right;
            voice->renderSample(left, right);
        }
        EXPECT_EQ(voice->currentStreamBuffer(), playing[s + 1]);
        EXPECT_EQ(voice->pendingRequests(), expectedPending[s]);
    }
}

TEST(StreamingVoice, MonoBuffersRefuseAStereoZoneRatherThanOverrunThem)
{
    test::ScratchFolder folder("monobuffers");
    OneZone z;
    z.sample = periodicRamp(5000, 2, 44100, 100);
    auto instrument = loadInstrument(folder, oneZoneInstrument(z, true), "stereo.tak");
    MDSVoice voice(true, kSmallBuffer, 1);
    StreamServiceGate::LoadingScope keepThreadOut(MInstrumentTestPeer::streamGate(*instrument));
    ASSERT_TRUE(voice.startNote(firstZone(*instrument), 60, 127, 0));
    EXPECT_EQ(voice.pendingRequests(), 0) << "no fill into buffers too narrow for the zone";
    for (int i = 0; i < 2 * kSmallBuffer; ++i) {
        float left, right;
        voice.renderSample(left, right);
    }
    EXPECT_GT(voice.lateBufferSwitches(), 0);
}

TEST(StreamingVoice, AStartedVoicesFillRequestIsServedByTheStreamingThread)
{
    test::ScratchFolder folder("lost-post");
    OneZone z;
    z.sample = periodicRamp(2000, 1, 44100, 50);
    auto instrument = loadInstrument(folder, oneZoneInstrument(z, true), "post.tak");
    auto* voice = dynamic_cast<MDSVoice*>(instrument->voiceSlots().at(0));
    ASSERT_NE(voice, nullptr);
    // Other wakes keep the thread passing over this engine while the voice
    // starts again and again; no start's request may be lost.
    std::atomic<bool> running { true };
    std::thread waker([&] {
        while (running)
            postStreamingRequest();
    });
    for (int round = 0; round < 200; ++round) {
        voice->stop();
        ASSERT_TRUE(voice->startNote(firstZone(*instrument), 60, 127, 0));
        ASSERT_TRUE(eventually([&] { return voice->pendingRequests() == 0; })) << "round " << round;
    }
    running = false;
    waker.join();
    expectBufferZeroFollowsThePreload(*voice);
}

TEST(StreamingVoice, AThousandStartsInOneBlockAreAllServedDespiteTheSemaphoreMaximum)
{
    // Engines with the largest pools: more starts at once than the semaphore
    // counts.
    test::ScratchFolder folder("thousand");
    OneZone z;
    z.sample = periodicRamp(500, 1, 44100, 50);
    z.polyphony = MInstrument::kMaxPolyphony;
    std::vector<std::unique_ptr<MInstrument>> instruments;
    std::size_t voices = 0;
    while (voices <= 1000) {
        instruments.push_back(loadInstrument(folder, oneZoneInstrument(z, true), "many.tak"));
        voices += instruments.back()->voiceSlots().size();
    }
    for (const auto& instrument : instruments)
        for (MVoice* voice : instrument->voiceSlots())
            ASSERT_TRUE(voice->startNote(firstZone(*instrument), 60, 127, 0));
    for (const auto& instrument : instruments)
        for (MVoice* voice : instrument->voiceSlots())
            ASSERT_TRUE(eventually([&] { return static_cast<MDSVoice*>(voice)->pendingRequests() == 0; }));
}

TEST(StreamingVoice, EnginesShareOneStreamingThreadThatTheLastOneStops)
{
    if (isStreamingThreadRunning())
        GTEST_SKIP() << "another engine of this process is alive";
    const int starts = streamingThreadStartCount();
    auto first = std::make_unique<MInstrument>();
    auto second = std::make_unique<MInstrument>();
    EXPECT_EQ(streamingThreadStartCount(), starts + 1);
    first.reset();
    EXPECT_TRUE(isStreamingThreadRunning());
    second.reset();
    EXPECT_FALSE(isStreamingThreadRunning());
}

// The streaming thread hangs in a disk read for one voice. Meanwhile the audio
// thread starts that voice again, starts others and renders blocks with new
// notes: all of it must return while the read is still held. Once the disk
// answers, every stream catches up and the restarted voice gets the frames
// that follow its preload.
TEST(StreamingVoice, NoteStartsAndRendersNeverWaitForAStalledDiskRead)
{
    test::ScratchFolder folder("stalled-read");
    OneZone z;
    z.sample = periodicRamp(2000, 1, 44100, 50);
    z.polyphony = 16;
    auto instrument = loadInstrument(folder, oneZoneInstrument(z, true), "stall.tak");
    MZone* zone = firstZone(*instrument);
    MVoice* stalled = instrument->voiceSlots().at(0);
    test::renderBlock(*instrument, 2, 64); // takes the load's controller reset
    std::future<void> audio;
    ReadStall stall(instrument->streamingVoices().at(0));
    ASSERT_TRUE(stalled->startNote(zone, 60, 127, 0));
    ASSERT_TRUE(stall.waitUntilHeld());

    audio = std::async(std::launch::async, [&] {
        for (int v = 1; v < 4; ++v)
            instrument->voiceSlots()[static_cast<std::size_t>(v)]->startNote(zone, static_cast<std::uint8_t>(62 + v), 127, 0);
        for (int block = 0; block < 8; ++block) {
            test::sendMidi(*instrument, 0x90, 40 + block, 100);
            test::renderBlock(*instrument, 2, 64);
        }
        stalled->stop();
        stalled->startNote(zone, 62, 127, 0);
    });
    ASSERT_EQ(audio.wait_for(kGenerousWait), std::future_status::ready) << "the audio thread waited for the disk";
    stall.release();
    audio.get();

    EXPECT_EQ(test::activeVoices(*instrument).size(), 12u);
    for (MDSVoice* voice : instrument->streamingVoices())
        EXPECT_TRUE(eventually([&] { return voice->pendingRequests() == 0; }));
    expectBufferZeroFollowsThePreload(*stalled);
}

// Requests still queued when a load frees the zones they name must never be
// served: the load drops them, even one that ends before building new voices.
TEST(StreamingVoice, ALoadDropsQueuedRequestsBeforeItFreesTheirZones)
{
    test::ScratchFolder folder("load-drops");
    OneZone z;
    z.sample = periodicRamp(2000, 1, 44100, 50);
    auto instrument = loadInstrument(folder, oneZoneInstrument(z, true), "drop.tak");
    const std::string notAnInstrument = test::writeBytes(folder, "bad.tak", std::vector<std::uint8_t>(64, 0x5A));
    auto* voice = dynamic_cast<MDSVoice*>(instrument->voiceSlots().at(0));
    ASSERT_NE(voice, nullptr);
    StreamServiceGate::LoadingScope keepThreadOut(MInstrumentTestPeer::streamGate(*instrument));
    ASSERT_TRUE(voice->startNote(firstZone(*instrument), 60, 127, 0));
    ASSERT_GT(voice->pendingRequests(), 0);
    EXPECT_FALSE(instrument->loadFromFile(notAnInstrument));
    ASSERT_EQ(instrument->voiceSlots().at(0), voice); // the failed load kept the pool
    EXPECT_EQ(voice->pendingRequests(), 0);
    EXPECT_FALSE(voice->isActive());
}
