// Host parameters through the framework's own set operation: which field
// each one writes and how, and what happens around loads.
#include "PluginFixture.h"

#include "MessagePump.h"
#include "support/UserModelTestPeer.h"
#include "support/ParameterEvents.h"
#include "support/ParameterLookup.h"

#include "platform/RealtimeThread.h"

#include <cstddef>
#include <cstring>
#include <random>
#include <thread>

namespace {

using kovwin::test::AttachedSpy;
using kovwin::test::ParameterEvents;
using kovwin::test::parameterWithId;
using kovwin::test::pumpPendingMessages;
using kovwin::test::PluginTest;
using kovwin::test::pumpMessagesUntil;

struct FieldCase {
    const char* id;
    float normalised;
    std::size_t offset; // of the one settings field that changes
    float expected;     // its value; int fields compare as integers
    bool intField;
};

class CKovParameters : public PluginTest {};

TEST_F(CKovParameters, EachParameterWritesOnlyItsFieldInItsUnits)
{
    const FieldCase cases[] = {
        { "2", 0.5f, offsetof(MInstrumentSettings, volume), -27.0f, false },
        { "10", 0.5f, offsetof(MInstrumentSettings, filterCutoff), 0.03125f, false },
        { "1", 0.5f, offsetof(MInstrumentSettings, glideTime), 31.25f, false }, // ms
        { "3", 0.25f, offsetof(MInstrumentSettings, pan), -0.5f, false },
        { "4", 1.0f, offsetof(MInstrumentSettings, lfoRate), 20.0f, false },
        { "405", 0.5f, offsetof(MInstrumentSettings, delayTime), 4.0f, false },
        { "406", 0.3f, offsetof(MInstrumentSettings, delayFeedback), 0.3f, false },
        { "407", 0.7f, offsetof(MInstrumentSettings, delayMix), 0.7f, false },
        { "409", 0.4f, offsetof(MInstrumentSettings, chorusDepth), 0.4f, false },
        { "408", 0.6f, offsetof(MInstrumentSettings, chorusRate), 0.6f, false },
        { "200", 0.5f, offsetof(MInstrumentSettings, ampEnabled), 1.0f, true },
        { "201", 1.0f, offsetof(MInstrumentSettings, delayEnabled), 1.0f, true },
        { "201", 0.49f, offsetof(MInstrumentSettings, delayEnabled), 0.0f, true },
    };
    CKov processor;
    for (const auto& c : cases) {
        MInstrumentSettings expected = modelOf(processor).settings;
        auto* field = reinterpret_cast<unsigned char*>(&expected) + c.offset;
        if (c.intField) {
            const auto value = static_cast<std::int32_t>(c.expected);
            std::memcpy(field, &value, sizeof value);
        } else {
            std::memcpy(field, &c.expected, sizeof c.expected);
        }
        parameterWithId(processor, c.id).setValue(c.normalised);
        // The model holds it at once; the engine from the next block.
        renderBlock(processor);
        for (MInstrumentSettings actual : { modelOf(processor).settings, CKovTestPeer::engine(processor).settings() }) {
            if (!c.intField) {
                float got = 0.0f;
                std::memcpy(&got, reinterpret_cast<unsigned char*>(&actual) + c.offset, sizeof got);
                EXPECT_NEAR(got, c.expected, 1e-5f) << c.id;
                std::memcpy(reinterpret_cast<unsigned char*>(&actual) + c.offset, field, sizeof got);
            }
            EXPECT_EQ(std::memcmp(&actual, &expected, sizeof actual), 0) << c.id << " changed another field";
        }
    }
}

TEST_F(CKovParameters, GroupParametersReachOnlyGroupsThatExistAndAlwaysRefreshTheEditor)
{
    const juce::File file = writeInstrument("Lib/two.tak", "Two", "Author", false, 2);
    CKov processor;
    processor.loadInstrument(-1, file.getFullPathName());
    ASSERT_TRUE(waitForLoad(processor));
    AttachedSpy attached(processor);

    parameterWithId(processor, "0 107").setValue(0.75f);
    parameterWithId(processor, "1 100").setValue(0.0f);
    renderBlock(processor);
    EXPECT_FLOAT_EQ(CKovTestPeer::engine(processor).groupAt(0)->settings.tune, 6.0f);
    EXPECT_EQ(CKovTestPeer::engine(processor).groupAt(1)->settings.tune, 0.0f);
    EXPECT_EQ(CKovTestPeer::engine(processor).groupAt(1)->settings.volume, -60.0f);

    // "Group 5 Gain" with two groups: nothing to write, the editor still hears of it.
    CKovTestPeer::editorRefresh(processor).take();
    parameterWithId(processor, "4 100").setValue(1.0f);
    EXPECT_TRUE(CKovTestPeer::editorRefresh(processor).take());
    EXPECT_EQ(modelOf(processor).groups.size(), 2u);
}

TEST_F(CKovParameters, EachFamilyRoundTripsThroughNormalisedValuesAndFollowsTheEngine)
{
    const juce::File file = writeInstrument("Lib/one.tak", "One");
    CKov processor;
    processor.loadInstrument(-1, file.getFullPathName());
    ASSERT_TRUE(waitForLoad(processor));
    for (const char* id : { "1", "2", "10", "203", "0 101", "9 104" }) {
        auto& p = parameterWithId(processor, id);
        for (const float v : { 0.0f, 0.2f, 1.0f }) {
            p.setValue(v);
            EXPECT_NEAR(p.getValue(), v, 1e-6f) << id;
        }
    }

    // The model changes behind the parameters' backs (the editor); the
    // parameters then take its values without writing them back.
    auto& model = processor.getUserModel();
    model.write(control::instrumentReal(offsetof(MInstrumentSettings, volume)), -1, control::bitsOf(-6.0f));
    model.write(control::instrumentInteger(offsetof(MInstrumentSettings, reverbEnabled)), -1, control::bitsOf(1));
    model.write(control::groupReal(offsetof(MGroupSettings, tune)), 0, control::bitsOf(12.0f));
    const int pending = UserModelTestPeer::pendingCount(model);
    CKovTestPeer::hostParameters(processor).syncFromModel();
    EXPECT_NEAR(parameterWithId(processor, "2").getValue(), 54.0f / 66.0f, 1e-6f);
    EXPECT_EQ(parameterWithId(processor, "203").getValue(), 1.0f);
    EXPECT_EQ(parameterWithId(processor, "0 107").getValue(), 1.0f);
    EXPECT_EQ(UserModelTestPeer::pendingCount(model), pending);
}

// The panel finds the host parameter of a field (and group) through the
// table; it must be the parameter the processor lists at that index.
TEST_F(CKovParameters, EachFieldFindsTheParameterListedAtItsIndex)
{
    CKov processor;
    const auto& listed = processor.getParameters();
    ASSERT_EQ(control::hostParameterCount(), listed.size());
    const control::ParameterRow* rows = control::parameterRows();
    int found = 0;
    for (int i = 0; i < control::parameterRowCount(); ++i) {
        const auto& row = rows[i];
        const bool group = row.section == control::Section::group;
        if (row.host == control::HostKind::none) {
            EXPECT_EQ(control::hostParameterIndex(row.field, 0), -1) << row.id;
            continue;
        }
        for (int g = group ? 0 : -1; g < (group ? control::kParameterizedGroups : 0); ++g) {
            const int index = control::hostParameterIndex(row.field, g);
            ASSERT_TRUE(index >= 0 && index < listed.size()) << row.id << " in group " << g;
            const juce::String id = group ? juce::String(g) + " " + juce::String(row.id) : juce::String(row.id);
            EXPECT_EQ(dynamic_cast<juce::RangedAudioParameter&>(*listed[index]).getParameterID(), id);
            ++found;
        }
        if (group) {
            EXPECT_EQ(control::hostParameterIndex(row.field, control::kParameterizedGroups), -1) << row.id;
        }
    }
    EXPECT_EQ(found, listed.size());
}

// Whatever the model holds, a second sync finds every parameter at its value
// and tells the host nothing: a value is compared as the parameter stores
// it, not as its normalised form reads back, which can differ in its last
// bits. A change of one field tells the host of one parameter.
TEST_F(CKovParameters, ASyncTellsTheHostOnlyOfParametersThatChanged)
{
    const juce::File file = writeInstrument("Lib/two.tak", "Two", "Author", false, 2);
    CKov processor;
    processor.loadInstrument(-1, file.getFullPathName());
    ASSERT_TRUE(waitForLoad(processor));
    ParameterEvents heard;
    processor.addListener(&heard);
    auto& model = processor.getUserModel();
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const control::ParameterRow* rows = control::parameterRows();
    for (int round = 0; round < 20; ++round) {
        for (int i = 0; i < control::parameterRowCount(); ++i) {
            const auto& row = rows[i];
            if (row.host == control::HostKind::none)
                continue;
            const float plain = row.min + (row.max - row.min) * unit(random);
            for (const int group : row.section == control::Section::group ? std::vector<int> { 0, 1 } : std::vector<int> { -1 })
                model.write(row.field, group, control::hostToField(row, plain));
        }
        CKovTestPeer::hostParameters(processor).syncFromModel();
        heard.take();
        CKovTestPeer::hostParameters(processor).syncFromModel();
        EXPECT_EQ(ParameterEvents::describe(heard.take()), "") << "round " << round;
    }

    // A glide time whose normalised form (a fifth-power skew) does not read
    // back the same through the value the parameter stores.
    const auto& glideRow = *control::findKnobRow(1);
    const auto& glideRange
        = dynamic_cast<juce::RangedAudioParameter&>(parameterWithId(processor, "1")).getNormalisableRange();
    std::uint32_t glideBits = 0;
    for (int ms = 1; ms < 1000 && glideBits == 0; ++ms) {
        const float normalised = glideRange.convertTo0to1(control::fieldToHost(glideRow, control::bitsOf(float(ms))));
        if (glideRange.convertTo0to1(glideRange.convertFrom0to1(normalised)) != normalised)
            glideBits = control::bitsOf(float(ms));
    }
    ASSERT_NE(glideBits, 0u);
    model.write(glideRow.field, -1, glideBits);
    CKovTestPeer::hostParameters(processor).syncFromModel();
    heard.take();
    CKovTestPeer::hostParameters(processor).syncFromModel();
    EXPECT_EQ(ParameterEvents::describe(heard.take()), "") << control::realOf(glideBits) << " ms";

    const auto volume = control::instrumentReal(offsetof(MInstrumentSettings, volume));
    model.write(volume, -1, control::bitsOf(-12.5f));
    CKovTestPeer::hostParameters(processor).syncFromModel();
    const auto events = heard.take();
    ASSERT_EQ(events.size(), 1u) << ParameterEvents::describe(events);
    EXPECT_EQ(events[0].index, control::hostParameterIndex(volume, -1));
    processor.removeListener(&heard);
}

// On the audio thread (the changes the VST3 wrapper applies with a block)
// the parameters write without the model's lock, through their slots; every
// one of them lands in the same field as a write from any other thread, and
// a copy of the model shows it before any block runs.
TEST_F(CKovParameters, EveryParameterSetOnTheAudioThreadWritesWhatItWritesElsewhere)
{
    const juce::File file = writeInstrument("Lib/ten.tak", "Ten", "Author", false, 10);
    CKov onAudioThread;
    CKov elsewhere;
    for (CKov* processor : { &onAudioThread, &elsewhere }) {
        processor->loadInstrument(-1, file.getFullPathName());
        ASSERT_TRUE(waitForLoad(*processor));
    }
    // A value of its own for every parameter, on for every switch.
    const auto setEvery = [](CKov& processor) {
        const auto& parameters = processor.getParameters();
        for (int i = 0; i < parameters.size(); ++i)
            parameters[i]->setValue(parameters[i]->getNumSteps() == 2 ? 1.0f : static_cast<float>(i + 1) / 100.0f);
    };
    const auto before = modelOf(elsewhere);
    std::thread audio([&] {
        const platform::RealtimeThreadScope block;
        setEvery(onAudioThread);
    });
    audio.join();
    setEvery(elsewhere);

    const auto written = modelOf(onAudioThread);
    const auto expected = modelOf(elsewhere);
    EXPECT_NE(std::memcmp(&expected.settings, &before.settings, sizeof expected.settings), 0);
    EXPECT_EQ(std::memcmp(&written.settings, &expected.settings, sizeof written.settings), 0);
    ASSERT_EQ(written.groups.size(), 10u);
    ASSERT_EQ(expected.groups.size(), 10u);
    EXPECT_EQ(std::memcmp(written.groups.data(), expected.groups.data(), 10 * sizeof(MGroupSettings)), 0);
    renderBlock(onAudioThread);
    renderBlock(elsewhere);
    EXPECT_EQ(std::memcmp(&CKovTestPeer::engine(onAudioThread).settings(), &CKovTestPeer::engine(elsewhere).settings(),
                          sizeof(MInstrumentSettings)),
              0);
}

// Where the message thread is not the host's, a load's values reach the
// parameters from the audio thread, at the next block; a value the host
// sets meanwhile is newer and stays, in the parameter and in the model.
TEST_F(CKovParameters, ValuesHandedToTheAudioThreadNeverLandOverANewerHostValue)
{
    const juce::File file = writeInstrument("Lib/one.tak", "One");
    CKov processor;
    processor.loadInstrument(-1, file.getFullPathName());
    ASSERT_TRUE(waitForLoad(processor));
    auto& model = processor.getUserModel();
    const auto volume = control::instrumentReal(offsetof(MInstrumentSettings, volume));
    model.write(volume, -1, control::bitsOf(-6.0f));
    model.write(control::instrumentInteger(offsetof(MInstrumentSettings, reverbEnabled)), -1, control::bitsOf(1));
    CKovTestPeer::hostParameters(processor).publishFollow();
    parameterWithId(processor, "2").setValueNotifyingHost(0.25f);
    EXPECT_EQ(parameterWithId(processor, "203").getValue(), 0.0f) << "set only by the audio thread";

    renderBlock(processor);
    EXPECT_EQ(parameterWithId(processor, "203").getValue(), 1.0f);
    EXPECT_NEAR(parameterWithId(processor, "2").getValue(), 0.25f, 1e-6f);
    EXPECT_NEAR(control::realOf(control::wordOf(modelOf(processor).settings, volume.word)), -60.0f + 66.0f * 0.25f, 1e-4f);
}

// Automation that arrives while a load rebuilds the groups waits for it and
// is applied after it: the last value of each parameter wins, in the engine
// and in the parameters.
TEST_F(CKovParameters, ChangesWhileALoadRebuildsTheGroupsApplyAfterIt)
{
    const juce::File first = writeInstrument("Lib/first.tak", "First", "Author", false, 2);
    const juce::File missing = writeInstrument("Lib/missing.tak", "Missing", "Author", true, 2);
    CKov processor;
    kovwin::test::HeldFolderChooser held;
    processor.setFolderChooser(held.chooser());
    processor.loadInstrument(-1, first.getFullPathName());
    ASSERT_TRUE(waitForLoad(processor));
    AttachedSpy attached(processor);

    // This load waits for this thread to answer its missing sample, with
    // its groups half built.
    processor.loadInstrument(-1, missing.getFullPathName());
    ASSERT_TRUE(pumpMessagesUntil([&] { return held.isHoldingALoad(); }, 5000));
    for (int i = 0; i <= 20; ++i)
        parameterWithId(processor, "0 107").setValueNotifyingHost(static_cast<float>(i) / 20.0f);
    parameterWithId(processor, "2").setValueNotifyingHost(0.25f);
    parameterWithId(processor, "2").setValueNotifyingHost(0.0f);
    renderBlock(processor); // suspended: silence, nothing taken
    held.release();

    ASSERT_TRUE(waitForLoad(processor));
    ASSERT_EQ(CKovTestPeer::engine(processor).groupCount(), 2);
    EXPECT_EQ(CKovTestPeer::engine(processor).groupAt(0)->settings.tune, 12.0f);
    EXPECT_EQ(CKovTestPeer::engine(processor).settings().volume, -60.0f);
    EXPECT_EQ(parameterWithId(processor, "0 107").getValue(), 1.0f);
    EXPECT_EQ(parameterWithId(processor, "2").getValue(), 0.0f);
    EXPECT_EQ(modelOf(processor).settings.volume, -60.0f);
}

} // namespace
