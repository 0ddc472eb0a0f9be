// A host's view of a plug-in with instruments beside its bundle: programs,
// a note from the host, offline rendering and program changes.
#include "HostInstanceTest.h"

#include <gtest/gtest.h>

namespace {

// Block size handed to the fixture's instance; the note offsets below are measured against it.
constexpr int kBlock = 512;
// The sample at which the host's note starts: with 512-sample blocks, 100 leaves 412 samples in
// which it should sound.
constexpr int kNoteOffset = 100;

class HostWithInstruments : public kovwin::host::HostInstanceTest {
protected:
    // The fixture writes both instruments beside the bundle before the plug-in is loaded, and
    // renders in blocks of kBlock samples.
    HostWithInstruments()
        : HostInstanceTest({ { "Demo A.tak", "Demo B.tak" }, kBlock })
    {
    }
};

TEST_F(HostWithInstruments, HostSeesTheInstrumentsAsPrograms)
{
    ASSERT_EQ(plugin->getNumPrograms(), 2);
    // The two programs come from two different files yet are expected to carry the same name, so a
    // test tells them apart only by index.
    EXPECT_EQ(plugin->getProgramName(0), "Demo Tones");
    EXPECT_EQ(plugin->getProgramName(1), "Demo Tones");
}

TEST_F(HostWithInstruments, NoteFromTheHostSoundsFromItsSampleOffsetOnBusOne)
{
    const auto block = renderFirstSoundingNote(*plugin, kNoteOffset);
    // A 32-channel block means renderFirstSoundingNote found a sounding note; any other count
    // stops the test before the magnitudes below are read.
    ASSERT_EQ(block.getNumChannels(), 32) << "no note sounded";
    // Channels 0 and 1 are bus one: both must stay silent over samples 0 to 99, before the note's
    // offset.
    EXPECT_EQ(block.getMagnitude(0, 0, kNoteOffset), 0.0f);
    EXPECT_EQ(block.getMagnitude(1, 0, kNoteOffset), 0.0f);
    // From sample 100 to the block's end, 412 samples, both channels of bus one must carry sound.
    EXPECT_GT(block.getMagnitude(0, kNoteOffset, kBlock - kNoteOffset), 0.0f);
    EXPECT_GT(block.getMagnitude(1, kNoteOffset, kBlock - kNoteOffset), 0.0f);
}

TEST_F(HostWithInstruments, SystemExclusiveDoesNoHarmAndOfflineRenderingStillPlays)
{
    // An instrument must already be playing, so the sysex and offline checks run against a loaded
    // program.
    ASSERT_EQ(renderFirstSoundingNote(*plugin, kNoteOffset).getNumChannels(), 32);
    juce::MidiBuffer midi;
    const juce::uint8 sysex[] = { 0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7 };
    midi.addEvent(juce::MidiMessage(sysex, sizeof sysex), 0);
    // All notes off at sample 1, after the sysex at sample 0, so the block holds both kinds of
    // event.
    midi.addEvent(juce::MidiMessage::allNotesOff(1), 1);
    renderBuffer(*plugin, midi);

    // Offline mode is switched on only after the sysex block; a note at sample 0 must then sound
    // somewhere within the block's 512 samples.
    plugin->setNonRealtime(true);
    juce::MidiBuffer note;
    note.addEvent(juce::MidiMessage::noteOn(1, 72, juce::uint8(127)), 0);
    EXPECT_GT(renderBuffer(*plugin, note).getMagnitude(0, 0, kBlock), 0.0f);
}

TEST_F(HostWithInstruments, ProgramChangeFromTheHostBecomesTheCurrentProgram)
{
    // Waits until a note sounds, so the program change reaches an instance whose first program has
    // loaded.
    ASSERT_EQ(renderFirstSoundingNote(*plugin, kNoteOffset).getNumChannels(), 32);
    plugin->setCurrentProgram(1);
    EXPECT_EQ(plugin->getCurrentProgram(), 1);
}

} // namespace

namespace {

TEST_F(HostWithInstruments, ReleasingThePluginWhileItLoadsReturnsPromptly)
{
    // The fixture's instance started loading its first program when it was
    // created; a second one is released at once, mid-load.
    auto second = kovwin::host::loadPlugin(sandbox.bundle(), 44100.0, kBlock);
    ASSERT_NE(second, nullptr);
    // The counter difference is unsigned, so it is compared with 2000u.
    const auto start = juce::Time::getMillisecondCounter();
    second.reset();
    EXPECT_LT(juce::Time::getMillisecondCounter() - start, 2000u);
}

} // namespace
