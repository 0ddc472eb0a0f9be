/*
 * Renders whole blocks and checks several things: where each group's sound lands, how clipping,
 * the output filter, the bend and gain ramps and the pan LFO behave, that a block render allocates
 * nothing, and that it matches a sample-by-sample reference bit for bit. Most tests start from
 * prepareEngine, add a test zone to a group with playMode 1, send a note-on for note 60 at full
 * velocity and read the channels back from renderBlock. Each case builds a fresh engine, so no
 * state carries between cases.
 */
#include "engine/instrument/MInstrument.h"
#include "engine/model/MZone.h"
#include "engine/dsp/Tables.h"
#include "platform/Random.h"
#include "support/AllocationCounter.h"
#include "support/EngineScene.h"
#include "support/ManualClock.h"
#include "support/ReferenceRender.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

using namespace kovwin::test;

namespace {

constexpr int kBlock = 64;

bool isSilent(const std::vector<float>& channel)
{
    // The comparison is exact, so any nonzero sample, however small, counts as sound.
    for (float value : channel)
        if (value != 0.0f)
            return false;
    return true;
}

// An engine whose default group plays into `output` and holds one zone, with
// one note sounding from the first sample of the next block. A streaming
// engine's voices switch buffers every 256 frames.
std::unique_ptr<MInstrument> engineWithNote(int output, bool streaming = false)
{
    auto engine = std::make_unique<MInstrument>();
    prepareEngine(*engine);
    if (streaming) {
        // The scope lasts to the end of the if block, so both the settings change and createVoices
        // happen under the stream gate's loading scope.
        StreamServiceGate::LoadingScope keepThreadOut(MInstrumentTestPeer::streamGate(*engine));
        engine->settings().diskStreaming = 1;
        engine->settings().preloadFrames = 256;
        engine->createVoices();
    }
    engine->groupAt(0)->settings.playMode = 1;
    engine->groupAt(0)->settings.output = output;
    addTestZone(*engine, *engine->groupAt(0));
    // 0x90 is a MIDI note-on on the first channel.
    sendMidi(*engine, 0x90, 60, 127);
    return engine;
}

} // namespace

TEST(Render, GroupsPlayIntoTheirOutputPairOrFallBackToPairZero)
{
    struct Case {
        int channels;
        int output;
        std::vector<int> sounding;
    };
    // Output n plays into channels 2n and 2n+1 when both exist, otherwise into 0 and 1. Output 3
    // with 4 channels would need channels 6 and 7, and output 1 with 3 channels lacks channel 3,
    // so both fall back. With fewer than two channels nothing sounds at all.
    const Case cases[] = {
        {4, 1, {2, 3}},   {4, 3, {0, 1}},       {4, -1, {0, 1}},       {3, 1, {0, 1}},
        {32, 15, {30, 31}}, {32, INT_MAX, {0, 1}}, {32, INT_MIN, {0, 1}}, {2, 0, {0, 1}},
        {1, 0, {}},       {0, 0, {}},
    };
    for (const Case& c : cases) {
        auto engine = engineWithNote(c.output);
        const auto out = renderBlock(*engine, c.channels, kBlock);
        for (int ch = 0; ch < c.channels; ++ch) {
            const bool expected = std::find(c.sounding.begin(), c.sounding.end(), ch) != c.sounding.end();
            EXPECT_EQ(!isSilent(out[static_cast<std::size_t>(ch)]), expected)
                << c.channels << " channels, output " << c.output << ", channel " << ch;
        }
        // The voices ran and the MIDI was dispatched whatever the buffer.
        EXPECT_EQ(activeVoices(*engine).size(), 1u) << c.channels << " channels";
    }
}

TEST(Render, ClipHoldsEveryPairOfAFullBufferWithinFullScale)
{
    for (int clip : {1, 0}) {
        auto engine = std::make_unique<MInstrument>();
        prepareEngine(*engine);
        // Clearing leaves only the sixteen groups added below, one per output pair, so each of the
        // 32 channels carries one zone.
        engine->clear();
        for (int pair = 0; pair < 16; ++pair) {
            MGroup* group = engine->addGroup("pair");
            group->settings.output = pair;
            group->settings.playMode = 1;
            addTestZone(*engine, *group);
            engine->activateGroup(group);
        }
        // A volume of 40 drives each pair well past full scale, so without clipping the peak must
        // exceed 1.0.
        engine->settings().volume = 40.0f;
        engine->settings().outputClip = clip;
        engine->deriveSettings();
        // The master gain otherwise moves toward its target in steps of 0.01 per sample, as the
        // ramp test below shows, and would still be near its start within this block.
        MInstrumentTestPeer::settleMasterGain(*engine);
        sendMidi(*engine, 0x90, 60, 127);
        const auto out = renderBlock(*engine, 32, 256);
        for (int ch = 0; ch < 32; ++ch) {
            float peak = 0.0f;
            for (float value : out[static_cast<std::size_t>(ch)])
                peak = std::max(peak, std::fabs(value));
            if (clip)
                EXPECT_EQ(peak, 1.0f) << "channel " << ch;
            else
                EXPECT_GT(peak, 1.0f) << "channel " << ch;
        }
    }
}

TEST(Render, OnlyPairZeroPassesTheOutputFilter)
{
    auto engine = std::make_unique<MInstrument>();
    prepareEngine(*engine);
    MGroup* second = engine->addGroup("second");
    for (MGroup* group : {engine->groupAt(0), second}) {
        group->settings.playMode = 1;
        addTestZone(*engine, *group);
    }
    // The default group stays on output 0 and the second group, with the same zone, plays on
    // output 1, so channels 0 and 2 differ only by the filter.
    second->settings.output = 1;
    engine->activateGroup(second);
    engine->settings().filterType = 1;
    // A very low cutoff of about 20 + 0.01 * 19980 ≈ 220 Hz makes early samples of the filtered
    // channel smaller in magnitude than the unfiltered ones.
    engine->settings().filterCutoff = 0.01f;
    engine->deriveSettings();
    sendMidi(*engine, 0x90, 60, 127);
    const auto out = renderBlock(*engine, 4, kBlock);
    EXPECT_NE(out[0], out[2]); // filtered against unfiltered
    EXPECT_LT(std::fabs(out[0][5]), std::fabs(out[2][5]));
}

TEST(Render, BendRatioReachesItsTargetInHundredthSteps)
{
    auto engine = std::make_unique<MInstrument>();
    engine->setPitchBend(1.0f);
    int samples = 0;
    // Each one-frame render moves the ratio one step. The cap of 100 stops a ramp that never
    // lands.
    while (engine->bendRatio() != engine->bendRatioTarget() && samples < 100) {
        renderBlock(*engine, 2, 1);
        ++samples;
        EXPECT_TRUE(engine->bending());
    }
    // Thirteen one-frame renders reach the target. bending still reports true after the render
    // that lands, and the next render clears it.
    EXPECT_EQ(samples, 13);
    renderBlock(*engine, 2, 1);
    EXPECT_FALSE(engine->bending());
}

TEST(Render, MasterGainRampsToItsTargetAndTheExpressionLfoReplacesIt)
{
    auto engine = std::make_unique<MInstrument>();
    engine->settings().volume = -130.0f;
    // Applied settings take effect at the next render; -130 gives a gain target of exactly 0, as
    // the settings tests show.
    engine->applySettings();
    // Steps of 0.01 in single precision: 1.0 falls to a hair above 0.01 in 99
    // samples and lands on the target within two more.
    renderBlock(*engine, 2, 99);
    EXPECT_NEAR(engine->gain(), 0.01f, 1e-5f);
    renderBlock(*engine, 2, 2);
    EXPECT_EQ(engine->gain(), 0.0f);

    // This is changed without applySettings, yet the next render follows it: with the expression
    // target at depth zero, the gain sits at 0.5 instead of the 0 the ramp reached.
    engine->settings().lfoTarget = 2;
    engine->settings().lfoDepth = 0.0f;
    renderBlock(*engine, 2, 10);
    EXPECT_EQ(engine->gain(), 0.5f);
}

TEST(Render, PanLfoWritesTheBalanceEverySample)
{
    auto engine = std::make_unique<MInstrument>();
    engine->settings().lfoTarget = 3;
    engine->settings().lfoDepth = 1.0f;
    engine->settings().lfoWaveform = 3; // square: +1 for the first half cycle
    engine->applySettings();
    // Two frames are enough because the LFO writes the pan into the settings record itself and the
    // balance gains follow at once: pan 1.0 gives left 0 and right 1.
    renderBlock(*engine, 2, 2);
    EXPECT_EQ(engine->settings().pan, 1.0f);
    EXPECT_EQ(engine->panGainLeft(), 0.0f);
    EXPECT_EQ(engine->panGainRight(), 1.0f);
}

class RenderAllocation : public testing::TestWithParam<bool> {};

// Note starts, buffer switches and their requests to the streaming thread
// included.
TEST_P(RenderAllocation, BlockRenderAllocatesNothing)
{
    auto engine = engineWithNote(0, GetParam());
    // The streaming engine must have streaming voices and the memory engine none, or the two
    // variants would exercise the same path.
    ASSERT_EQ(engine->streamingVoices().empty(), !GetParam());
    engine->settings().filterType = 1;
    engine->applySettings();
    // A first block picks up the applied settings and starts the note before counting, so only the
    // later block is measured.
    renderBlock(*engine, 4, kBlock);
    // Output buffers are made before the counter opens, so their allocations are not counted.
    std::vector<std::vector<float>> buffers(4, std::vector<float>(512));
    float* channels[4] = {buffers[0].data(), buffers[1].data(), buffers[2].data(), buffers[3].data()};
    for (int i = 0; i < 200; ++i)
        sendMidi(*engine, i % 2 ? 0x80 : 0x90, 40 + i % 40, 100, i);
    sendMidi(*engine, 0xB0, 7, 90, 300);
    // The controller reset runs inside the block too.
    engine->resetControllers();
    ScopedAllocationCounter counter;
    // Everything queued above is dispatched within this one call while the counter is open.
    engine->render(channels, 4, 512);
    EXPECT_EQ(counter.allocations(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Render, RenderAllocation, testing::Values(false, true),
    [](const testing::TestParamInfo<bool>& mode) { return mode.param ? "Streaming" : "Memory"; });

// Random scenes: notes, releases, controllers that re-apply settings, bends
// and LFO targets, events at random offsets in blocks of random length; the
// block render must give the bits of the sample-by-sample loop.
TEST(Render, BlockRenderMatchesTheSampleBySampleLoopBitForBit)
{
    ManualClock clock;
    for (unsigned scene = 0; scene < 12; ++scene) {
        // Each scene seeds its own generator, so a failing scene repeats exactly.
        std::mt19937 random(scene);
        auto build = [&] {
            auto engine = std::make_unique<MInstrument>();
            prepareEngine(*engine, 16);
            MGroup* second = engine->addGroup("second");
            second->settings.output = 1;
            second->settings.playMode = 0;
            engine->groupAt(0)->settings.playMode = 2;
            engine->activateGroup(second);
            for (int z = 0; z < 3; ++z) {
                addTestZone(*engine, *engine->groupAt(0));
                addTestZone(*engine, *second);
            }
            // Across the 12 scenes the filter type alternates between 1 and 2, lfoTarget takes
            // each value from 0 to 3, and the channel count is 2, 4 or 6.
            engine->settings().filterType = 1 + static_cast<int>(scene % 2);
            engine->settings().filterCutoff = 0.3f;
            engine->settings().lfoTarget = static_cast<int>(scene % 4);
            engine->settings().lfoRate = 7.0f;
            engine->settings().lfoWaveform = 1;
            engine->deriveSettings();
            return engine;
        };
        auto fast = build();
        auto reference = build();
        const int channels = 2 + 2 * static_cast<int>(scene % 3);
        std::vector<std::vector<float>> a(static_cast<std::size_t>(channels)), b = a;

        for (int block = 0; block < 30; ++block) {
            // Blocks run from 1 to 700 frames with 0 to 5 events each. Offsets run from -1 to 798,
            // so events land before the block, inside it and past its end.
            const int frames = 1 + static_cast<int>(random() % 700);
            const int events = static_cast<int>(random() % 6);
            for (int e = 0; e < events; ++e) {
                const int offset = static_cast<int>(random() % 800) - 1;
                const int kind = static_cast<int>(random() % 6);
                const int note = 48 + static_cast<int>(random() % 24);
                const int value = static_cast<int>(random() % 128);
                // Kinds 0 to 5 are note-on, note-off, pitch bend, controller 1, controller 7 or
                // 10, and polyphonic aftertouch. Note-on velocity is kept in 1 to 127 because
                // under MIDI a note-on at velocity 0 means note-off.
                const int status[] = {0x90, 0x80, 0xE0, 0xB0, 0xB0, 0xA0};
                const int data1 = kind == 3 ? 1 : (kind == 4 ? 7 + static_cast<int>(random() % 2) * 3 : note);
                // Both engines get the same events in the same order, so any difference comes from
                // the render path alone.
                for (MInstrument* engine : {fast.get(), reference.get()})
                    sendMidi(*engine, status[kind], data1, kind == 0 ? 1 + value % 127 : value, offset);
            }
            for (auto* buffers : {&a, &b})
                for (auto& channel : *buffers)
                    channel.assign(static_cast<std::size_t>(frames), 0.0f);
            std::vector<float*> pa, pb;
            for (int c = 0; c < channels; ++c) {
                pa.push_back(a[static_cast<std::size_t>(c)].data());
                pb.push_back(b[static_cast<std::size_t>(c)].data());
            }
            clock.advance(3.0);
            // The platform random source is reseeded to the same value before each engine renders,
            // so random draws inside the two renders match.
            platform::seedRandomForTesting(scene * 1000u + static_cast<unsigned>(block));
            fast->render(pa.data(), channels, frames);
            platform::seedRandomForTesting(scene * 1000u + static_cast<unsigned>(block));
            referenceRender(*reference, pb.data(), channels, frames);
            for (int c = 0; c < channels; ++c)
                ASSERT_EQ(std::memcmp(pa[static_cast<std::size_t>(c)], pb[static_cast<std::size_t>(c)],
                                      sizeof(float) * static_cast<std::size_t>(frames)), 0)
                    << "scene " << scene << " block " << block << " channel " << c;
        }
        // Beyond the output bits, the bend ratio, gain and LFO phase must also agree after 30
        // blocks.
        EXPECT_EQ(fast->bendRatio(), reference->bendRatio());
        EXPECT_EQ(fast->gain(), reference->gain());
        EXPECT_EQ(fast->lfo().phase, reference->lfo().phase);
    }
}
