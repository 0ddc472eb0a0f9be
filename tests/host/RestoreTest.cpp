// Restores and automation as DAWs and validators drive them: a state
// restored at once into a new instance, the validator's restore round for
// every parameter, and automation that arrives while an instrument loads.
#include "HostInstanceTest.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iostream>
#include <random>

namespace {

using kovwin::host::rawState;

constexpr int kBlock = 256;
constexpr int kHostParameters = 93;
constexpr int kGain = 0;
constexpr int kPan = 1;
constexpr int kReverbMix = 22;
constexpr int kGroup1Tune = 25;
constexpr std::size_t kVolumeOffset = 48;

// Each test makes the instances it needs, after writing any further
// instrument it plays: the plug-in lists its programs when it is created.
class HostRestore : public kovwin::host::HostInstanceTest {
protected:
    HostRestore()
        : HostInstanceTest({ { "Demo A.tak", "Demo B.tak" }, kBlock, false })
    {
    }

    // Renders until the instance plays the instrument and nothing changes
    // any more: its state stays the same over a few blocks.
    bool settle(juce::AudioPluginInstance& instance, const juce::String& name)
    {
        if (!waitForInstrument(instance, name))
            return false;
        juce::MemoryBlock last;
        int same = 0;
        return renderUntil(instance, [&] {
            juce::Thread::sleep(20);
            const auto now = rawState(instance);
            same = now == last ? same + 1 : 0;
            last = now;
            return same >= 5;
        });
    }

    // The peak of a held note over a few blocks.
    float noteLevel(juce::AudioPluginInstance& instance) const
    {
        juce::MidiBuffer on;
        on.addEvent(juce::MidiMessage::noteOn(1, 60, juce::uint8(100)), 0);
        float peak = renderBlock(instance, on).peak;
        for (int i = 0; i < 8; ++i) {
            juce::MidiBuffer none;
            peak = std::max(peak, renderBlock(instance, none).peak);
        }
        juce::MidiBuffer off;
        off.addEvent(juce::MidiMessage::allNotesOff(1), 0);
        off.addEvent(juce::MidiMessage::allSoundOff(1), 1);
        renderBlock(instance, off);
        return peak;
    }

    static void expectSameParameters(juce::AudioPluginInstance& actual, juce::AudioPluginInstance& expected)
    {
        for (int i = 0; i < kHostParameters; ++i)
            EXPECT_NEAR(actual.getParameters()[i]->getValue(), expected.getParameters()[i]->getValue(), 1e-5f)
                << actual.getParameters()[i]->getName(64);
    }

    // An instrument with a group for every group parameter: one tone, ten
    // groups. False when the instrument writer failed.
    bool writeTenGroupInstrument(const juce::String& name) const
    {
        const auto wav = sandbox.root().getChildFile("tone.wav");
        {
            juce::AudioBuffer<float> tone(1, 4410);
            for (int i = 0; i < tone.getNumSamples(); ++i)
                tone.setSample(0, i, 0.5f * std::sin(2.0f * juce::MathConstants<float>::pi * 440.0f * static_cast<float>(i) / 44100.0f));
            std::unique_ptr<juce::OutputStream> stream = std::make_unique<juce::FileOutputStream>(wav);
            juce::WavAudioFormat format;
            std::unique_ptr<juce::AudioFormatWriter> writer(format.createWriterFor(stream.get(), 44100.0, 1, 16, {}, 0));
            if (writer == nullptr)
                return false;
            stream.release();
            writer->writeFromAudioSampleBuffer(tone, 0, tone.getNumSamples());
        }
        const auto destination = sandbox.instrumentFolder().getChildFile(name);
        juce::StringArray arguments { "--out", destination.getFullPathName(), "--embedded", "--name", "Ten Groups",
                                       "--author", "Tester" };
        for (int g = 1; g <= 10; ++g)
            arguments.addArray({ "--group", "G" + juce::String(g), "--zone", wav.getFullPathName() + ":69" });
        return kovwin::host::runInstrumentWriter(arguments, destination);
    }

    static juce::MemoryBlock save(juce::AudioPluginInstance& instance)
    {
        juce::MemoryBlock state;
        instance.getStateInformation(state);
        return state;
    }

    static void restore(juce::AudioPluginInstance& instance, const juce::MemoryBlock& state)
    {
        instance.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    }
};

// A DAW opening a project: the instance is created, its first program
// starts loading, and the project's state, which names the other
// instrument with settings of its own, is restored at once. The parameters
// show the state straight away and, once the loads are done, the instrument
// plays with it.
TEST_F(HostRestore, AStateRestoredAtOnceIntoANewInstanceWinsOverItsFirstProgram)
{
    auto reference = create();
    ASSERT_NE(reference, nullptr);
    reference->setCurrentProgram(1);
    ASSERT_TRUE(settle(*reference, "Demo B.tak"));
    const std::pair<int, float> settings[] = { { kGain, 48.0f / 66.0f }, { kPan, 0.25f }, { kReverbMix, 0.6f },
                                               { kGroup1Tune, 0.75f }, { 6, 1.0f } };
    for (const auto& [index, value] : settings)
        reference->getParameters()[index]->setValueNotifyingHost(value);
    ASSERT_TRUE(settle(*reference, "Demo B.tak"));
    const auto project = save(*reference);

    auto opened = create();
    ASSERT_NE(opened, nullptr);
    restore(*opened, project);
    for (const auto& [index, value] : settings)
        EXPECT_NEAR(opened->getParameters()[index]->getValue(), value, 1e-5f) << "at once, " << index;

    ASSERT_TRUE(settle(*opened, "Demo B.tak"));
    // The same project opened into an instance whose first load had ended:
    // the race with the first load changes nothing the host sees. (The
    // reference's own values after its program change reach JUCE's host only
    // as output parameter changes, which it hands to the controller but
    // never to its own parameter objects.)
    auto settledFirst = create();
    ASSERT_NE(settledFirst, nullptr);
    ASSERT_TRUE(settle(*settledFirst, "Demo A.tak"));
    restore(*settledFirst, project);
    ASSERT_TRUE(settle(*settledFirst, "Demo B.tak"));
    expectSameParameters(*opened, *settledFirst);
    EXPECT_EQ(rawState(*opened), rawState(*reference));
    const float expectedLevel = noteLevel(*reference);
    ASSERT_GT(expectedLevel, 0.0f);
    EXPECT_NEAR(noteLevel(*opened) / expectedLevel, 1.0f, 0.02f);
}

// The validator's state round for every parameter, several times with
// random values: set one value, save, set another, restore, and read the
// parameter at once. No audio runs meanwhile.
TEST_F(HostRestore, EveryParameterReadsTheRestoredValueRightAfterTheRestore)
{
    ASSERT_TRUE(writeTenGroupInstrument("Ten Groups.tak"));
    plugin = create();
    ASSERT_NE(plugin, nullptr);
    for (int program = 0; program < plugin->getNumPrograms(); ++program)
        if (plugin->getProgramName(program) == "Ten Groups")
            plugin->setCurrentProgram(program);
    ASSERT_TRUE(settle(*plugin, "Ten Groups.tak"));
    std::mt19937 random(3);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    constexpr int kRounds = 4;
    int failures = 0;
    for (int round = 0; round < kRounds; ++round) {
        for (int i = 0; i < kHostParameters; ++i) {
            auto* parameter = plugin->getParameters()[i];
            parameter->setValueNotifyingHost(unit(random));
            const float expected = parameter->getValue();
            const auto state = save(*plugin);
            parameter->setValueNotifyingHost(unit(random));
            restore(*plugin, state);
            // A switch reads 0 or 1 for what it was set to.
            const bool isSwitch = parameter->getNumSteps() == 2;
            const bool restored = isSwitch ? (parameter->getValue() >= 0.5f) == (expected >= 0.5f)
                                           : std::abs(parameter->getValue() - expected) <= 1e-4f;
            if (!restored) {
                ++failures;
                ADD_FAILURE() << parameter->getName(64) << " in round " << round << ": expected " << expected
                              << ", read " << parameter->getValue();
            }
        }
    }
    std::cout << "restore rounds: " << failures << " failures in " << kRounds * kHostParameters << " reads\n";
}

// Automation sent while an instrument loads, many values for one
// parameter and a few for others, is applied after the load: the last
// value of each wins, in the parameters, the saved state and the sound.
TEST_F(HostRestore, AutomationDuringALoadIsAppliedAfterIt)
{
    plugin = create();
    ASSERT_NE(plugin, nullptr);
    ASSERT_TRUE(settle(*plugin, "Demo A.tak"));
    // The host's values follow the program change at once, while the load
    // is queued or running; the wrapper hands them over again with the next
    // blocks, which the load keeps silent.
    plugin->setCurrentProgram(1);
    const auto target = instrumentPath("Demo B.tak");
    std::mt19937 random(5);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int n = 0; n < 200; ++n) {
        plugin->getParameters()[kGain]->setValueNotifyingHost(0.5f + 0.5f * unit(random));
        if (n % 50 == 0) {
            plugin->getParameters()[kPan]->setValueNotifyingHost(unit(random));
            plugin->getParameters()[kGroup1Tune]->setValueNotifyingHost(unit(random));
        }
    }
    const std::pair<int, float> last[] = { { kGain, 48.0f / 66.0f }, { kPan, 0.3f }, { kGroup1Tune, 0.9f } };
    for (const auto& [index, value] : last)
        plugin->getParameters()[index]->setValueNotifyingHost(value);
    ASSERT_TRUE(settle(*plugin, "Demo B.tak"));

    for (const auto& [index, value] : last)
        EXPECT_NEAR(plugin->getParameters()[index]->getValue(), value, 1e-5f) << index;
    const auto state = rawState(*plugin);
    const std::size_t volumeAt = target.size() + 1 + kVolumeOffset;
    ASSERT_GE(state.getSize(), volumeAt + sizeof(float));
    float volume = 0.0f;
    std::memcpy(&volume, static_cast<const char*>(state.getData()) + volumeAt, sizeof volume);
    EXPECT_NEAR(volume, -60.0f + 66.0f * 48.0f / 66.0f, 1e-3f);

    // The same values set on an instance that loaded without a race.
    auto reference = create();
    ASSERT_NE(reference, nullptr);
    reference->setCurrentProgram(1);
    ASSERT_TRUE(settle(*reference, "Demo B.tak"));
    for (const auto& [index, value] : last)
        reference->getParameters()[index]->setValueNotifyingHost(value);
    ASSERT_TRUE(settle(*reference, "Demo B.tak"));
    const float expectedLevel = noteLevel(*reference);
    ASSERT_GT(expectedLevel, 0.0f);
    EXPECT_NEAR(noteLevel(*plugin) / expectedLevel, 1.0f, 0.02f);
}

} // namespace
