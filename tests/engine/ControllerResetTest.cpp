#include "engine/instrument/MInstrument.h"
#include "support/EngineScene.h"
#include "support/InstrumentFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace kovwin::test;

namespace {

// The controllers a reset leaves alone: those that carry settings (bend
// range, volume, balance, pan, expression, envelope scales, cutoff, reverb
// send) and the reset itself.
constexpr int kKeptControllers[] = {6, 7, 8, 10, 11, 40, 43, 72, 73, 74, 75, 76, 89, 91, 121};

bool isKept(int controller)
{
    return std::find(std::begin(kKeptControllers), std::end(kKeptControllers), controller) != std::end(kKeptControllers);
}

// What a test can compare of two engines after a block.
struct Heard {
    std::vector<std::vector<float>> output;
    std::vector<int> controllers;
    std::vector<bool> activeGroups;
    std::vector<bool> releasingVoices;
    bool pedal = false;
    float lfoDepth = 0.0f;
};

Heard renderAndListen(MInstrument& engine, int frames)
{
    Heard heard;
    heard.output = renderBlock(engine, 2, frames);
    for (int c = 0; c < 128; ++c)
        heard.controllers.push_back(engine.controllerValue(c));
    for (int g = 0; g < engine.groupCount(); ++g)
        heard.activeGroups.push_back(engine.isGroupActive(engine.groupAt(g)));
    for (MVoice* voice : engine.voiceSlots())
        heard.releasingVoices.push_back(voice->isActive() && voice->isReleasing());
    heard.pedal = engine.sustainPedal();
    heard.lfoDepth = engine.settings().lfoDepth;
    return heard;
}

void expectSame(const Heard& a, const Heard& b, const char* when)
{
    EXPECT_EQ(a.output, b.output) << when;
    EXPECT_EQ(a.controllers, b.controllers) << when;
    EXPECT_EQ(a.activeGroups, b.activeGroups) << when;
    EXPECT_EQ(a.releasingVoices, b.releasingVoices) << when;
    EXPECT_EQ(a.pedal, b.pedal) << when;
    EXPECT_EQ(a.lfoDepth, b.lfoDepth) << when;
}

bool sounds(const Heard& heard)
{
    for (const auto& channel : heard.output)
        for (float value : channel)
            if (value != 0.0f)
                return true;
    return false;
}

// Groups whose rules the reset's zeros move, each with a zone on every key:
// one always on, one on MIDI channel 3 (channel-0 events switch it off), one
// on the modulation wheel's range, and one on controller 127's (the last
// zero sees 127 before its own value lands).
std::unique_ptr<MInstrument> groupRuleScene()
{
    auto engine = std::make_unique<MInstrument>();
    prepareEngine(*engine);
    engine->settings().lfoSource = codeOf(LfoSource::modWheel);
    addTestZone(*engine, *engine->groupAt(0));
    struct Rule {
        TriggerType type;
        int channel;
        int controller;
    };
    for (const Rule& rule : {Rule{TriggerType::midiChannel, 3, 0}, Rule{TriggerType::controllerRange, 0, 1},
                             Rule{TriggerType::controllerRange, 0, 127}}) {
        MGroup& group = *engine->addGroup("rule");
        group.settings.triggerType = codeOf(rule.type);
        group.settings.triggerChannel = rule.channel;
        group.settings.triggerController = rule.controller;
        group.settings.triggerMin = 50;
        group.settings.triggerMax = 127;
        addTestZone(*engine, group);
    }
    // Every controller but the reset at 100, then notes held by the pedal,
    // on channel 0 and on channel 3.
    for (int c = 0; c < 128; ++c)
        if (c != 121)
            sendMidi(*engine, 0xB0, c, 100);
    sendMidi(*engine, 0x90, 60, 100);
    sendMidi(*engine, 0x80, 60, 0);
    sendMidi(*engine, 0x93, 64, 100);
    renderBlock(*engine, 2, 256);
    return engine;
}

} // namespace

// The reset is a request that the next block runs, not queued events; it
// must play exactly as the zero of every controller that carries no setting,
// queued on channel 0 ahead of the block's events, did.
TEST(ControllerReset, AResetPlaysAsTheZeroOfEveryPlainControllerQueuedAheadOfTheBlock)
{
    auto requested = groupRuleScene();
    auto queued = groupRuleScene();
    ASSERT_TRUE(requested->sustainPedal());

    requested->resetControllers();
    EXPECT_EQ(requested->queuedMidiEvents(), 0u);
    for (int c = 0; c < 128; ++c)
        if (!isKept(c))
            sendMidi(*queued, 0xB0, c, 0);

    // The groups as the reset's own events leave them (the next event applies
    // the rules again), then a note that starts in them.
    const Heard first = renderAndListen(*requested, 256);
    expectSame(first, renderAndListen(*queued, 256), "the block of the reset");
    for (MInstrument* engine : {requested.get(), queued.get()})
        sendMidi(*engine, 0x90, 67, 90, 100);
    expectSame(renderAndListen(*requested, 256), renderAndListen(*queued, 256), "the block after");

    EXPECT_TRUE(sounds(first));
    EXPECT_FALSE(first.activeGroups[1]) << "channel-0 zeros switch the channel-3 group off";
    EXPECT_FALSE(first.pedal);
    EXPECT_EQ(first.lfoDepth, 0.0f);
    for (int c = 0; c < 128; ++c)
        EXPECT_EQ(first.controllers[static_cast<std::size_t>(c)], isKept(c) && c != 121 ? 100 : 0) << c;
    EXPECT_FALSE(requested->controllerResetPending());
}

TEST(ControllerReset, AResetRunsBeforeTheEventsQueuedForItsBlock)
{
    auto engine = std::make_unique<MInstrument>();
    sendMidi(*engine, 0xB0, 1, 100);
    engine->resetControllers();
    sendMidi(*engine, 0xB0, 2, 100);
    dispatchQueued(*engine);
    EXPECT_EQ(engine->controllerValue(1), 100);
    EXPECT_EQ(engine->controllerValue(2), 100);
    dispatchQueued(*engine);
    EXPECT_EQ(engine->controllerValue(1), 100);
}

class ControllerResetLoads : public testing::Test {
protected:
    // Loads enough for 113 queued events each to overflow the queue many
    // times over, and few enough for the thread sanitizer's build to run
    // them in seconds; plain requests cost nothing, so many more of them.
    static constexpr int kManyLoads = 1000;
    static constexpr int kManyRequests = 100000;

    ControllerResetLoads()
        : folder("reset-loads")
        , path(writeInstrumentFile(folder, "small.tak", rampInstrument(folder, true, 1, 1)))
    {
    }

    // A loaded engine whose controllers and pedal the last block moved.
    std::unique_ptr<MInstrument> playedEngine()
    {
        auto engine = std::make_unique<MInstrument>();
        EXPECT_TRUE(engine->loadFromFile(path));
        for (int controller : {1, 2, 64, 100})
            sendMidi(*engine, 0xB0, controller, 100);
        renderBlock(*engine, 2, 64);
        return engine;
    }

    ScratchFolder folder;
    std::string path;
};

// Loads with no block between them (a host that has not started its audio)
// each ask for the reset, and so can anyone at any time; none of them may
// queue anything or grow the queue.
TEST_F(ControllerResetLoads, ManyLoadsWithNoBlockBetweenThemLeaveTheQueueFlat)
{
    auto engine = playedEngine();
    const MMidiQueue::Counts before = engine->midiQueueCounts();
    for (int load = 0; load < kManyLoads; ++load)
        ASSERT_TRUE(engine->loadFromFile(path)) << load;
    for (int request = 0; request < kManyRequests; ++request)
        engine->resetControllers();
    const MMidiQueue::Counts after = engine->midiQueueCounts();
    EXPECT_EQ(after.pending, 0u);
    EXPECT_EQ(after.pendingCapacity, before.pendingCapacity);
    EXPECT_EQ(after.dispatchCapacity, before.dispatchCapacity);
    EXPECT_EQ(after.dropped, 0u);
    EXPECT_TRUE(engine->controllerResetPending());
}

TEST_F(ControllerResetLoads, TheFirstBlockAfterManyLoadsPlaysAsAfterOne)
{
    auto many = playedEngine();
    auto one = playedEngine();
    for (int load = 0; load < kManyLoads; ++load)
        ASSERT_TRUE(many->loadFromFile(path)) << load;
    ASSERT_TRUE(one->loadFromFile(path));
    for (MInstrument* engine : {many.get(), one.get()}) {
        sendMidi(*engine, 0x90, 36, 100);
        sendMidi(*engine, 0xB0, 3, 9, 20);
    }
    const Heard heard = renderAndListen(*many, 256);
    expectSame(heard, renderAndListen(*one, 256), "the first block after the loads");
    EXPECT_TRUE(sounds(heard));
    EXPECT_EQ(heard.controllers[1], 0);
    EXPECT_EQ(heard.controllers[3], 9);
    EXPECT_FALSE(many->controllerResetPending());
}

// A flood while no block runs fills the queue to its bound; the note-off
// that follows still gets in and releases its note.
TEST(ControllerReset, ANoteOffAfterAFloodStillReleasesItsNote)
{
    auto engine = std::make_unique<MInstrument>();
    prepareEngine(*engine);
    addTestZone(*engine, *engine->groupAt(0));
    sendMidi(*engine, 0x90, 60, 100);
    renderBlock(*engine, 2, 64);
    ASSERT_EQ(activeVoices(*engine).size(), 1u);
    MVoice* voice = activeVoices(*engine)[0];

    for (std::size_t i = 0; i < 2 * MMidiQueue::kCapacity; ++i)
        sendMidi(*engine, 0xE0, static_cast<int>(i % 128), 64);
    sendMidi(*engine, 0x80, 60, 0);
    const MMidiQueue::Counts counts = engine->midiQueueCounts();
    EXPECT_EQ(counts.pending, MMidiQueue::kCapacity - MMidiQueue::kReserve + 1);
    EXPECT_EQ(counts.dropped, 2 * MMidiQueue::kCapacity - (MMidiQueue::kCapacity - MMidiQueue::kReserve));

    renderBlock(*engine, 2, 64);
    EXPECT_TRUE(voice->isReleasing());
}
