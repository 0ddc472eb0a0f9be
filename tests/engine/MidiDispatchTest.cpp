/*
 * Checks how MInstrument turns queued MIDI events into state changes. enqueueMidi takes status,
 * channel, two data bytes and a sample offset, where -1 means as soon as possible. dispatchMidi is
 * then called once per sample, with a flag on the block's last sample, and releases the events
 * that are due. The effects are read back through controller values, settings, gain and pan
 * targets, bend ratio and key velocities. The tests cover timing and strict order, events queued
 * mid-block, zero-sample renders, pitch bend, controller mappings, controller reset as a pending
 * request, and data bytes out of range.
 */
#include "engine/instrument/MInstrument.h"
#include "engine/dsp/Tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Controllers with no effect beyond their stored value mark when an event ran.
constexpr int kFirstMarkerController = 20;

// Runs the dispatch sample by sample and returns, per marker event, the
// sample at which its value arrived (-1: never).
std::vector<int> dispatchSamples(MInstrument& engine, int markers, int blockSize)
{
    // -1 marks a marker that never arrived.
    std::vector<int> at(static_cast<std::size_t>(markers), -1);
    for (int i = 0; i < blockSize; ++i) {
        // The flag is true only on the last sample; the cases show that an event whose offset lies
        // past the block is released there (offset 600 in a 512 block arrives at 511).
        engine.dispatchMidi(i, i == blockSize - 1);
        // Records the first sample at which each marker's controller becomes nonzero; markers set
        // the value 1.
        for (int m = 0; m < markers; ++m)
            if (at[static_cast<std::size_t>(m)] < 0 && engine.controllerValue(kFirstMarkerController + m) != 0)
                at[static_cast<std::size_t>(m)] = i;
    }
    return at;
}

void enqueueMarker(MInstrument& engine, int marker, int offset)
{
    // Controller change (0xB0) on channel 0 of controller 20 + marker to value 1.
    engine.enqueueMidi(0xB0, 0, kFirstMarkerController + marker, 1, offset);
}

} // namespace

TEST(MidiDispatch, EventsAreDispatchedAtTheirOffsetsInStrictQueueOrder)
{
    struct Case {
        const char* name;
        std::vector<int> offsets;
        int blockSize;
        std::vector<int> expected;
    };
    // {100, 5}: the event at 5 waits behind the one at 100, so both arrive at 100. With a block of
    // 1, sample 0 is also the last, so offsets 3 and 700 are released at once.
    const Case cases[] = {
        {"offsets within and beyond the block", {0, 10, 600}, 512, {0, 10, 511}},
        {"a later event never overtakes an earlier one", {100, 5}, 512, {100, 100}},
        {"as soon as possible still waits behind earlier events", {50, -1}, 512, {50, 50}},
        {"as soon as possible alone plays at the first sample", {-1}, 64, {0}},
        {"a one-sample block dispatches everything", {3, 0, 700}, 1, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        // A fresh engine per case, so no queued event leaks into the next case.
        auto engine = std::make_unique<MInstrument>();
        for (std::size_t m = 0; m < c.offsets.size(); ++m)
            enqueueMarker(*engine, static_cast<int>(m), c.offsets[m]);
        EXPECT_EQ(dispatchSamples(*engine, static_cast<int>(c.offsets.size()), c.blockSize), c.expected) << c.name;
        EXPECT_TRUE(engine->midiDispatched()) << c.name;
    }
}

TEST(MidiDispatch, EventsQueuedDuringABlockPlayAtTheStartOfTheNext)
{
    auto engine = std::make_unique<MInstrument>();
    // Queued before the block starts, at offset 300.
    enqueueMarker(*engine, 0, 300);
    engine->dispatchMidi(0, false);
    // Although marked as soon as possible, this event was queued after dispatch began, so the rest
    // of this block leaves it alone even at the last sample.
    enqueueMarker(*engine, 1, -1); // the editor, while the block renders
    for (int i = 1; i < 512; ++i)
        engine->dispatchMidi(i, i == 511);
    EXPECT_EQ(engine->controllerValue(kFirstMarkerController + 0), 1);
    EXPECT_EQ(engine->controllerValue(kFirstMarkerController + 1), 0);
    // In the next block it arrives at sample 0.
    EXPECT_EQ(dispatchSamples(*engine, 2, 512)[1], 0);
}

TEST(MidiDispatch, ARenderOfNoSamplesLeavesTheQueueForTheNextCall)
{
    auto engine = std::make_unique<MInstrument>();
    enqueueMarker(*engine, 0, 0);
    // A render whose last argument is 0 dispatches nothing; the queued event stays until a render
    // of one sample.
    engine->render(nullptr, 0, 0);
    EXPECT_EQ(engine->controllerValue(kFirstMarkerController), 0);
    engine->render(nullptr, 0, 1);
    EXPECT_EQ(engine->controllerValue(kFirstMarkerController), 1);
}

TEST(MidiDispatch, PitchBendSetsTheTargetRatioThroughTheTable)
{
    struct Case {
        int bendRange;
        int value;
        float expected;
    };
    // The 14-bit bend is split into a 7-bit LSB and MSB; 8192 is the centre, ratio 1. 16383 gives
    // 2 × (16383/8192 − 1), just under +2 semitones, and a range of 12 at value 0 gives 0.5, an
    // octave down.
    const Case cases[] = {
        {2, 8192, 1.0f},
        {2, 0, kPitchRatioTable[2200]},
        {2, 16383, semitonesToRatio(2.0f * (16383.0f / 8192.0f - 1.0f))},
        {12, 0, 0.5f},
    };
    for (const Case& c : cases) {
        auto engine = std::make_unique<MInstrument>();
        if (c.bendRange != 2)
            engine->enqueueMidi(0xB0, 0, 6, c.bendRange, 0);
        engine->enqueueMidi(0xE0, 3, c.value & 0x7F, c.value >> 7, 0);
        engine->dispatchMidi(0, true);
        EXPECT_EQ(engine->bendRatioTarget(), c.expected) << c.value << " range " << c.bendRange;
        // Dispatch sets only the target; the current bend stays 0.
        EXPECT_EQ(engine->pitchBend(), 0.0f);
    }
}

TEST(MidiDispatch, ControllersWriteTheirSettings)
{
    struct Case {
        const char* name;
        int controller;
        int value;
        std::function<float(const MInstrument&)> read;
        float expected;
    };
    // Expression 0 is expected to give −30 dB; the next test checks the same value as 10^−1.5.
    const float expressionAtZero = dbToGain(-30.0f);
    // Worked values: release 127 → 127/63.5 = 2.0, decay 32 → about 0.504, cutoff 64 → (64/127)^5
    // ≈ 0.0325, pan 96 → left gain 0.5, bend range value 0 keeps 2.
    const Case cases[] = {
        {"modulation wheel drives the LFO depth", 1, 127, [](const MInstrument& e) { return e.settings().lfoDepth; }, 1.0f},
        {"bend range", 6, 12, [](const MInstrument& e) { return static_cast<float>(e.bendRange()); }, 12.0f},
        {"bend range ignores 0", 6, 0, [](const MInstrument& e) { return static_cast<float>(e.bendRange()); }, 2.0f},
        {"volume at the top is 0 dB", 7, 127, [](const MInstrument& e) { return e.gainTarget(); }, 1.0f},
        {"volume at the bottom is -60 dB", 7, 0, [](const MInstrument& e) { return e.settings().volume; }, -60.0f},
        {"volume reaches the gain", 7, 0, [](const MInstrument& e) { return e.gainTarget(); }, dbToGain(-60.0f)},
        {"balance", 8, 0, [](const MInstrument& e) { return e.panGainRight(); }, 0.0f},
        {"pan", 10, 96, [](const MInstrument& e) { return e.panGainLeft(); }, 0.5f},
        {"expression", 11, 0, [](const MInstrument& e) { return e.gainTarget(); }, expressionAtZero},
        {"release scale on every group", 72, 127, [](const MInstrument& e) { return e.groupAt(1)->settings.releaseScale; }, static_cast<float>(127 / 63.5)},
        {"attack scale", 73, 0, [](const MInstrument& e) { return e.groupAt(0)->settings.attackScale; }, 0.0f},
        {"cutoff curve", 74, 64, [](const MInstrument& e) { return e.settings().filterCutoff; }, static_cast<float>(std::pow(64 / 127.0, 5.0))},
        {"cutoff at 0", 74, 0, [](const MInstrument& e) { return e.settings().filterCutoff; }, 0.0f},
        {"decay scale", 75, 32, [](const MInstrument& e) { return e.groupAt(1)->settings.decayScale; }, static_cast<float>(32 / 63.5)},
        {"sustain scale", 76, 127, [](const MInstrument& e) { return e.groupAt(0)->settings.sustainScale; }, 2.0f},
        {"reverb send", 91, 127, [](const MInstrument& e) { return e.settings().reverbSend; }, 1.0f},
    };
    for (const Case& c : cases) {
        auto engine = std::make_unique<MInstrument>();
        // A second group lets the group controllers 72–76 be checked on group 1 as well as group
        // 0.
        engine->addGroup("second");
        engine->enqueueMidi(0xB0, 5, c.controller, c.value, 0);
        engine->dispatchMidi(0, true);
        EXPECT_FLOAT_EQ(c.read(*engine), c.expected) << c.name;
        // Every controller also keeps its raw value.
        EXPECT_EQ(engine->controllerValue(c.controller), c.value) << c.name;
    }
}

TEST(MidiDispatch, ExpressionLastsUntilTheNextSettingsApplication)
{
    auto engine = std::make_unique<MInstrument>();
    engine->enqueueMidi(0xB0, 0, 11, 0, 0);
    engine->dispatchMidi(0, true);
    EXPECT_FLOAT_EQ(engine->gainTarget(), std::pow(10.0f, -1.5f));
    // Applying the settings drops the expression effect, so after a one-sample render the gain
    // target is back to 1.
    engine->applySettings();
    engine->render(nullptr, 0, 1);
    EXPECT_EQ(engine->gainTarget(), 1.0f);
}

TEST(MidiDispatch, ResetControllersZeroesPlainControllersAndKeepsSettingControllers)
{
    auto engine = std::make_unique<MInstrument>();
    // Modulation, volume, sustain and cutoff all set to 100.
    for (int controller : {1, 7, 64, 74})
        engine->enqueueMidi(0xB0, 0, controller, 100, 0);
    engine->dispatchMidi(0, true);
    // Set directly, not by MIDI; the reset must still zero it.
    engine->settings().lfoDepth = 0.5f;

    engine->resetControllers();
    // A request that the next block runs, not 113 queued events.
    EXPECT_EQ(engine->queuedMidiEvents(), 0u);
    EXPECT_TRUE(engine->controllerResetPending());
    // The pending reset is carried out by the next dispatch.
    engine->dispatchMidi(0, true);
    EXPECT_FALSE(engine->controllerResetPending());

    // Modulation and sustain are zeroed; volume (7) and cutoff (74) keep their values.
    EXPECT_EQ(engine->controllerValue(1), 0);
    EXPECT_EQ(engine->controllerValue(64), 0);
    EXPECT_EQ(engine->controllerValue(7), 100);
    EXPECT_EQ(engine->controllerValue(74), 100);
    EXPECT_EQ(engine->settings().lfoDepth, 0.0f);
    EXPECT_FALSE(engine->sustainPedal());
}

TEST(MidiDispatch, ControllerResetQueuedByTheDispatchPlaysInTheNextBlock)
{
    auto engine = std::make_unique<MInstrument>();
    engine->enqueueMidi(0xB0, 0, 1, 100, 0);
    // A controller reset (121) arriving through the queue is only marked pending, so the
    // modulation value of 100 survives this block.
    engine->enqueueMidi(0xB0, 0, 121, 0, 0);
    engine->dispatchMidi(0, true);
    EXPECT_EQ(engine->controllerValue(1), 100);
    EXPECT_EQ(engine->queuedMidiEvents(), 0u);
    EXPECT_TRUE(engine->controllerResetPending());
    // The reset queued by the previous dispatch is carried out now.
    engine->dispatchMidi(0, true);
    EXPECT_EQ(engine->controllerValue(1), 0);
}

TEST(MidiDispatch, OutOfRangeDataBytesTouchNoMemoryAndChangeNothing)
{
    // Layout controls and note buttons can queue any byte; under the address
    // sanitizer an index past the 128-entry memories fails this test.
    auto engine = std::make_unique<MInstrument>();
    // All zero: no controller may change.
    const std::uint8_t before[128] = {};
    // Every message type is sent with data bytes from 128 to 255, as key, controller number,
    // velocity or value.
    for (int byte = 128; byte < 256; ++byte) {
        engine->enqueueMidi(0x90, 0, byte, 100, 0);
        engine->enqueueMidi(0x90, 0, 60, byte, 0);
        engine->enqueueMidi(0x80, 0, byte, 0, 0);
        engine->enqueueMidi(0xB0, 0, byte, 1, 0);
        engine->enqueueMidi(0xB0, 0, 7, byte, 0);
        engine->enqueueMidi(0xA0, 0, byte, byte, 0);
        engine->enqueueMidi(0xC0, 0, byte, 0, 0);
        engine->enqueueMidi(0xE0, 0, byte, byte, 0);
    }
    // Wild type and channel bits are masked: this is a note-on of key 61.
    engine->enqueueMidi(0x90 + 0x100, 99, 61, 100, 0);
    engine->dispatchMidi(0, true);
    for (int controller = 0; controller < 128; ++controller)
        EXPECT_EQ(engine->controllerValue(controller), before[controller]) << controller;
    // Volume stays at 0 dB even though controller 7 was sent values above 127.
    EXPECT_EQ(engine->settings().volume, 0.0f);
    for (int key = 0; key < 128; ++key)
        EXPECT_EQ(engine->keyVelocity(key), key == 61 ? 100 : 127) << key;
}
