// Host parameters through the framework's own set operation: which field
// each one writes and how, and what happens around loads.
#include "PluginFixture.h"

#include "MessagePump.h"
#include "support/UserModelTestPeer.h"
#include "support/ParameterEvents.h"
#include "support/ParameterLookup.h"

#include "platform/RealtimeThread.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <numeric>
#include <random>
#include <thread>
#include <vector>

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
            // A switch holds the 0 or 1 it plays as.
            const float held = p.getNumSteps() == 2 ? (v >= 0.5f ? 1.0f : 0.0f) : v;
            EXPECT_NEAR(p.getValue(), held, 1e-6f) << id;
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

// Whatever the model holds, a second take of its values (as a panel edit
// does) finds every parameter at its value and tells the host nothing: a
// value is compared as the parameter stores it, not as its normalised form
// reads back, which can differ in its last bits. A change of one field
// tells the host of one parameter. A sync (a load, a restore) tells the host
// of no parameter: it hears once that the values changed.
TEST_F(CKovParameters, ATakeTellsTheHostOnlyOfParametersThatChangedAndASyncOfNone)
{
    const juce::File file = writeInstrument("Lib/two.tak", "Two", "Author", false, 2);
    CKov processor;
    processor.loadInstrument(-1, file.getFullPathName());
    ASSERT_TRUE(waitForLoad(processor));
    ParameterEvents heard;
    processor.addListener(&heard);
    std::vector<int> every(static_cast<std::size_t>(processor.getParameters().size() - 1)); // not the bypass
    std::iota(every.begin(), every.end(), 0);
    auto& sync = CKovTestPeer::hostParameters(processor);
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
        sync.takeFromModel(every);
        heard.take();
        sync.takeFromModel(every);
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
    sync.takeFromModel(every);
    heard.take();
    sync.takeFromModel(every);
    EXPECT_EQ(ParameterEvents::describe(heard.take()), "") << control::realOf(glideBits) << " ms";

    const auto volume = control::instrumentReal(offsetof(MInstrumentSettings, volume));
    model.write(volume, -1, control::bitsOf(-12.5f));
    sync.takeFromModel(every);
    const auto events = heard.take();
    ASSERT_EQ(events.size(), 1u) << ParameterEvents::describe(events);
    EXPECT_EQ(events[0].index, control::hostParameterIndex(volume, -1));

    model.write(volume, -1, control::bitsOf(-3.0f));
    const int noticesBefore = heard.programChanges();
    sync.syncFromModel();
    EXPECT_EQ(ParameterEvents::describe(heard.take()), "");
    EXPECT_EQ(heard.programChanges(), noticesBefore + 1);
    EXPECT_NEAR(parameterWithId(processor, "2").getValue(), 57.0f / 66.0f, 1e-6f);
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

// What a user sets and what the model takes behind the parameters' backs
// (a restore, a settled load), in every order: the newer value wins, and the
// parameter ends holding exactly what the model holds, a switch 0 or 1
// whatever number the host wrote.
TEST_F(CKovParameters, EveryParameterEndsAtTheModelsValueWhateverWroteLast)
{
    const juce::File file = writeInstrument("Lib/one.tak", "One");
    const auto volume = control::instrumentReal(offsetof(MInstrumentSettings, volume));
    const auto reverb = control::instrumentInteger(offsetof(MInstrumentSettings, reverbEnabled));
    enum class Step { hostOnAudioThread, hostOnItsThread, restore, settle, block };
    struct Case {
        const char* name;
        const char* id;
        float hostValue;              // what the host writes
        std::vector<Step> steps;      // after a save with the saved value below
        float expected;               // the parameter's value at the end
    };
    constexpr float kSavedGain = 0.5f;
    const Case cases[] = {
        { "automation, then a restore", "2", 0.25f, { Step::hostOnAudioThread, Step::restore }, kSavedGain },
        { "automation not yet drained, then a restore", "2", 0.25f,
          { Step::hostOnAudioThread, Step::restore, Step::block }, kSavedGain },
        { "a restore, then automation", "2", 0.25f, { Step::restore, Step::hostOnAudioThread }, 0.25f },
        { "a restore, then the host's control", "2", 0.25f, { Step::restore, Step::hostOnItsThread }, 0.25f },
        { "automation not yet drained, then a load settles", "2", 0.25f,
          { Step::hostOnAudioThread, Step::settle, Step::block }, 0.25f },
        { "a load settles, then automation", "2", 0.25f, { Step::settle, Step::hostOnAudioThread, Step::block }, 0.25f },
        { "a switch written off the grid by automation", "203", 0.269f, { Step::hostOnAudioThread }, 0.0f },
        { "a switch written off the grid by the host", "203", 0.7f, { Step::hostOnItsThread }, 1.0f },
        { "a switch off the grid, then a restore of it off", "203", 0.269f,
          { Step::hostOnItsThread, Step::restore, Step::settle }, 0.0f },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CKov processor;
        processor.loadInstrument(-1, file.getFullPathName());
        ASSERT_TRUE(waitForLoad(processor));
        auto& parameter = parameterWithId(processor, c.id);
        parameterWithId(processor, "2").setValueNotifyingHost(kSavedGain);
        parameterWithId(processor, "203").setValueNotifyingHost(0.0f);
        juce::MemoryBlock saved;
        processor.getStateInformation(saved);
        // Values of their own before the steps, so that a restore moves them.
        parameterWithId(processor, "2").setValueNotifyingHost(0.9f);
        parameterWithId(processor, "203").setValueNotifyingHost(1.0f);
        for (const Step step : c.steps) {
            switch (step) {
            case Step::hostOnAudioThread: {
                std::thread audio([&] {
                    const platform::RealtimeThreadScope block;
                    parameter.setValueNotifyingHost(c.hostValue);
                });
                audio.join();
                break;
            }
            case Step::hostOnItsThread:
                parameter.setValueNotifyingHost(c.hostValue);
                break;
            case Step::restore:
                processor.setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
                ASSERT_TRUE(waitForLoad(processor));
                break;
            case Step::settle:
                CKovTestPeer::hostParameters(processor).syncFromModel();
                break;
            case Step::block:
                renderBlock(processor);
                break;
            }
        }
        renderBlock(processor);
        const auto model = modelOf(processor);
        EXPECT_NEAR(parameter.getValue(), c.expected, 1e-6f);
        EXPECT_EQ(parameterWithId(processor, "203").getValue(),
                  control::integerOf(control::wordOf(model.settings, reverb.word)) != 0 ? 1.0f : 0.0f);
        EXPECT_NEAR(parameterWithId(processor, "2").getValue(),
                    (control::realOf(control::wordOf(model.settings, volume.word)) + 60.0f) / 66.0f, 1e-6f);
    }
}

// Automation on the audio thread while the message thread takes the model's
// values again and again: once both stop, every parameter holds exactly
// what the model holds.
TEST_F(CKovParameters, AutomationDuringSyncsLeavesNoParameterBehindTheModel)
{
    const juce::File file = writeInstrument("Lib/one.tak", "One");
    CKov processor;
    processor.loadInstrument(-1, file.getFullPathName());
    ASSERT_TRUE(waitForLoad(processor));
    auto& sync = CKovTestPeer::hostParameters(processor);
    const auto& parameters = processor.getParameters();
    const int count = control::hostParameterCount();
    std::atomic<bool> stop { false };
    std::thread audio([&] {
        const platform::RealtimeThreadScope block;
        std::mt19937 random(7);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        while (!stop.load())
            for (int i = 0; i < count; ++i)
                parameters[i]->setValueNotifyingHost(unit(random));
    });
    for (int round = 0; round < 200; ++round)
        sync.syncFromModel();
    stop = true;
    audio.join();

    const auto model = modelOf(processor);
    for (int i = 0; i < count; ++i) {
        const auto& row = *control::hostParameter(i).row;
        if (row.section == control::Section::group)
            continue;
        auto& ranged = dynamic_cast<juce::RangedAudioParameter&>(*parameters[i]);
        const float plain = control::fieldToHost(row, control::wordOf(model.settings, row.field.word));
        if (row.host == control::HostKind::toggle) {
            EXPECT_EQ(parameters[i]->getValue(), plain) << row.name;
            continue;
        }
        EXPECT_EQ(ranged.convertFrom0to1(parameters[i]->getValue()),
                  ranged.convertFrom0to1(ranged.convertTo0to1(std::clamp(plain, ranged.getNormalisableRange().start,
                                                                          ranged.getNormalisableRange().end))))
            << row.name;
    }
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
