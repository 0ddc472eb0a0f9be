// The saved state through a VST3 host: a round trip into a fresh instance,
// hostile blobs, a project whose instrument is missing (also with the
// editor opened after it), and parameter automation across program changes.
#include "DisplayRequirement.h"
#include "HostDesktop.h"
#include "HostInstanceTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace {

using kovwin::host::pathOf;
using kovwin::host::rawState;

constexpr int kBlock = 256;
constexpr std::size_t kVolumeOffset = 48;
constexpr std::size_t kReverbSendOffset = 76; // carried, never restored

// The host keeps the plug-in's state inside its own XML record.
juce::MemoryBlock wrapForHost(const juce::MemoryBlock& raw)
{
    return kovwin::host::hostRecordOf(raw);
}

template <typename T>
T fieldAt(const juce::MemoryBlock& raw, std::size_t offset)
{
    T value {};
    if (offset + sizeof value <= raw.getSize())
        std::memcpy(&value, static_cast<const char*>(raw.getData()) + offset, sizeof value);
    return value;
}

template <typename T>
void putField(juce::MemoryBlock& raw, std::size_t offset, T value)
{
    std::memcpy(static_cast<char*>(raw.getData()) + offset, &value, sizeof value);
}

class HostState : public kovwin::host::HostInstanceTest {
protected:
    HostState()
        : HostInstanceTest({ { "Demo A.tak", "Demo B.tak" }, kBlock })
    {
    }

    void setFromHost(juce::AudioPluginInstance& instance, int index, float normalised) const
    {
        instance.getParameters()[index]->setValueNotifyingHost(normalised);
        juce::MidiBuffer midi;
        renderBlock(instance, midi);
    }

    // The instance's state under a path that names no file.
    juce::MemoryBlock projectWithAMissingInstrument(juce::AudioPluginInstance& instance) const
    {
        const auto valid = rawState(instance);
        const std::size_t l = pathOf(valid).size() + 1;
        const juce::String gone = sandbox.root().getChildFile("Moved Away/Demo C.tak").getFullPathName();
        juce::MemoryBlock project;
        project.append(gone.toRawUTF8(), gone.getNumBytesAsUTF8() + 1);
        project.append(static_cast<const char*>(valid.getData()) + l, valid.getSize() - l);
        return project;
    }

    // Restores the project and gives its load the time to fail.
    void restoreAndRender(const juce::MemoryBlock& project) const
    {
        const auto wrapped = wrapForHost(project);
        plugin->setStateInformation(wrapped.getData(), static_cast<int>(wrapped.getSize()));
        for (int i = 0; i < 40; ++i) {
            juce::MidiBuffer midi;
            renderBlock(*plugin, midi);
            juce::Thread::sleep(5);
        }
    }
};

TEST_F(HostState, StateRoundTripsIntoAFreshInstance)
{
    ASSERT_TRUE(waitForInstrument(*plugin, "Demo A.tak"));
    setFromHost(*plugin, 0, 0.25f);   // Gain
    setFromHost(*plugin, 22, 0.75f);  // Reverb Mix
    const auto saved = rawState(*plugin);
    const std::size_t l = pathOf(saved).size() + 1;
    ASSERT_FLOAT_EQ(fieldAt<float>(saved, l + kVolumeOffset), -60.0f + 66.0f * 0.25f);

    // A field a restore never takes tells the restored state from the
    // pending one, which a save returns as it came until it is applied.
    auto marked = saved;
    putField(marked, l + kReverbSendOffset, 0.5f);
    auto fresh = create();
    ASSERT_NE(fresh, nullptr);
    const auto wrapped = wrapForHost(marked);
    fresh->setStateInformation(wrapped.getData(), static_cast<int>(wrapped.getSize()));
    ASSERT_TRUE(renderUntil(*fresh, [&] { return fieldAt<float>(rawState(*fresh), l + kReverbSendOffset) != 0.5f; }));
    EXPECT_EQ(rawState(*fresh), saved);
}

TEST_F(HostState, HostileBlobsLeaveThePluginPlaying)
{
    ASSERT_TRUE(waitForInstrument(*plugin, "Demo A.tak"));
    const auto valid = rawState(*plugin);
    const std::size_t l = pathOf(valid).size() + 1;
    const auto cut = [&](std::size_t blockBytes) { return juce::MemoryBlock(valid.getData(), l + blockBytes); };
    const auto with = [&](std::size_t offset, auto value) {
        auto blob = valid;
        putField(blob, offset, value);
        return blob;
    };
    juce::MemoryBlock noise(1 << 20);
    std::mt19937 random(7);
    for (std::size_t i = 0; i < noise.getSize(); ++i)
        noise[i] = static_cast<char>(random());

    const std::pair<const char*, juce::MemoryBlock> blobs[] = {
        { "NaN fields", with(l + kVolumeOffset, std::numeric_limits<float>::quiet_NaN()) },
        { "empty", juce::MemoryBlock() },
        { "NUL only", juce::MemoryBlock("", 1) },
        { "no NUL", juce::MemoryBlock(valid.getData(), l - 1) },
        { "591", cut(591) },
        { "592", cut(592) },
        { "599", cut(599) },
        { "huge N", with(l + 592, std::numeric_limits<std::int32_t>::max()) },
        { "negative N", with(l + 592, std::int32_t { -1 }) },
        { "noise", noise },
    };
    for (const auto& [what, blob] : blobs) {
        SCOPED_TRACE(what);
        const auto wrapped = wrapForHost(blob);
        plugin->setStateInformation(wrapped.getData(), static_cast<int>(wrapped.getSize()));
        for (int i = 0; i < 20; ++i) {
            juce::MidiBuffer midi;
            midi.addEvent(juce::MidiMessage::noteOn(1, 60 + i, juce::uint8(100)), i);
            ASSERT_TRUE(renderBlock(*plugin, midi).finite);
        }
        if (std::string(what) == "NaN fields") {
            ASSERT_TRUE(renderUntil(*plugin, [&] { return rawState(*plugin) != blob; }));
            EXPECT_TRUE(std::isfinite(fieldAt<float>(rawState(*plugin), l + kVolumeOffset)));
        }
    }
}

TEST_F(HostState, RestoreNamingAMissingInstrumentIsSavedUnchanged)
{
    ASSERT_TRUE(waitForInstrument(*plugin, "Demo A.tak"));
    const auto project = projectWithAMissingInstrument(*plugin);
    restoreAndRender(project);
    EXPECT_EQ(rawState(*plugin), project);

    // Another instrument loads: from then on the state is that instrument's.
    plugin->setCurrentProgram(1);
    EXPECT_TRUE(waitForInstrument(*plugin, "Demo B.tak"));
}

// The editor opened after such a restore loads the last good instrument
// again, to have something to play. That is no choice of the user's: the
// project keeps its instrument until the user picks a program.
TEST_F(HostState, TheEditorsReloadAfterAMissingInstrumentKeepsTheProjectsChoice)
{
    KOVWIN_SKIP_WITHOUT_DISPLAY();
    ASSERT_TRUE(waitForInstrument(*plugin, "Demo A.tak"));
    // Demo A is replaced on disk by one with a small panel: the open view
    // takes that panel's size when the reload has loaded it.
    constexpr int kSmallWidth = 400;
    constexpr int kSmallHeight = 160;
    const auto layout = sandbox.root().getChildFile("small.xml");
    ASSERT_TRUE(layout.replaceWithText("<player width=\"" + juce::String(kSmallWidth) + "\" height=\""
                                       + juce::String(kSmallHeight) + "\"><keyboard x=\"10\" y=\"90\" "
                                       "width=\"380\" height=\"60\" 4=\"36,95\"/></player>"));
    const auto replacement = sandbox.root().getChildFile("Demo A small.tak");
    ASSERT_TRUE(kovwin::host::writeDemoInstrument(replacement, { "--layout", layout.getFullPathName() }));
    // Windows keeps the playing instrument's file from being replaced; there
    // the reload is given time instead of being seen.
    const bool reloadShows = replacement.moveFileTo(sandbox.instrumentFolder().getChildFile("Demo A.tak"));
#if !JUCE_WINDOWS
    ASSERT_TRUE(reloadShows);
#endif

    const auto project = projectWithAMissingInstrument(*plugin);
    restoreAndRender(project);
    ASSERT_EQ(rawState(*plugin), project);

    std::unique_ptr<juce::AudioProcessorEditor> editor(plugin->createEditorIfNeeded());
    ASSERT_NE(editor, nullptr);
    editor->setTopLeftPosition(40, 40);
    editor->addToDesktop(juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible(true);
    if (reloadShows)
        ASSERT_TRUE(kovwin::host::runMessagesUntil(
            [&] { return editor->getWidth() == kSmallWidth && editor->getHeight() == kSmallHeight; }, kWaitMs))
            << "the reload never reached the view";
    else
        kovwin::host::runMessages(2000);
    // The settle has run before the view heard of the load's end; a few
    // more blocks and messages let anything that follows it land.
    kovwin::host::renderUntil(*plugin, [] { return false; }, kBlock, 200);
    const auto saved = rawState(*plugin);
    EXPECT_EQ(pathOf(saved), pathOf(project));
    EXPECT_EQ(saved, project);

    plugin->setCurrentProgram(1);
    EXPECT_TRUE(waitForInstrument(*plugin, "Demo B.tak"));
    // Not closed right after the view resized (see EditorTest).
    kovwin::host::runMessages(150);
    editor.reset();
}

TEST_F(HostState, RandomAutomationWithProgramChangesKeepsTheOutputFinite)
{
    std::mt19937 random(42);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const int parameters = 93;
    for (int block = 0; block < 400; ++block) {
        for (int n = 0; n < 8; ++n)
            plugin->getParameters()[static_cast<int>(random() % parameters)]->setValueNotifyingHost(unit(random));
        if (block % 50 == 25)
            plugin->setCurrentProgram(static_cast<int>(random() % 2));
        juce::MidiBuffer midi;
        if (block % 4 == 0)
            midi.addEvent(juce::MidiMessage::noteOn(1, 48 + static_cast<int>(random() % 36), juce::uint8(110)), 3);
        if (block % 4 == 2)
            midi.addEvent(juce::MidiMessage::allNotesOff(1), 7);
        ASSERT_TRUE(renderBlock(*plugin, midi).finite) << "block " << block;
    }
}

} // namespace
