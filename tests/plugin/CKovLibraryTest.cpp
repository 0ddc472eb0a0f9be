// The processor's construction, its instrument library and the programs the
// host sees.
#include "PluginFixture.h"

#include "MessagePump.h"
#include "support/ParameterEvents.h"

#include "platform/ModulePath.h"
#include "plugin/InstrumentFolder.h"

namespace {

using kovwin::test::ParameterEvents;
using kovwin::test::PluginTest;
using kovwin::test::pumpPendingMessages;

// Relies on PluginTest's helpers for a temporary home folder, instrument files, stored settings
// and waiting for background loads.
class CKovLibrary : public PluginTest {};

TEST_F(CKovLibrary, FreshProcessorWithoutInstrumentsIsIdle)
{
    CKov processor;
    EXPECT_FALSE(processor.isLoadingInstrument());
    EXPECT_TRUE(processor.didLastLoadSucceed());
    EXPECT_TRUE(processor.getLoadedInstrumentPath().isEmpty());
    // With nothing loaded the index is -1, yet the host-facing current program below still reads
    // 0.
    EXPECT_EQ(processor.getCurrentProgramIndex(), -1);
    EXPECT_EQ(processor.getNumPrograms(), 0);
    EXPECT_EQ(processor.getCurrentProgram(), 0);
    EXPECT_EQ(processor.instrumentLibrary()->vendorName(), "Dovrane");
    // Indices on both sides of the channel range, and a valid one, all read silent before any
    // audio runs.
    for (int i : { -1, 0, 33, 34 })
        EXPECT_EQ(processor.meterPeaks().peak(i), 0.0f) << i;
    // Without instruments nothing is remembered.
    EXPECT_TRUE(storedValue(CKov::kInstrumentFolderKey).isEmpty());
}

TEST_F(CKovLibrary, StoredFolderIsUsedOnlyWhenItIsAnExistingFolder)
{
    // The fallback folder, derived from where the plug-in module itself lives.
    const juce::String moduleDefault = kovwin::defaultInstrumentFolder(juce::String(platform::modulePath()));
    const juce::String chosen = folder("Chosen").getFullPathName();
    const juce::String aFile = writeInstrument("single.tak", "Single").getFullPathName();
    struct Case {
        juce::String stored;
        juce::String expected;
    };
    // Only an existing directory is kept: a deleted folder, a regular file, two paths joined by
    // ';' and an empty value all fall back to the module default.
    const Case cases[] = {
        { chosen, chosen },
        { home().getChildFile("Deleted").getFullPathName(), moduleDefault },
        { aFile, moduleDefault },
        { chosen + ";" + chosen, moduleDefault },
        { "", moduleDefault },
    };
    for (const auto& c : cases) {
        storeInstrumentFolder(c.stored);
        CKov processor;
        // The peer reads the library's private search path.
        EXPECT_EQ(CKovTestPeer::searchPath(*processor.instrumentLibrary()), c.expected) << c.stored;
        // The constructor never rewrites what it read.
        EXPECT_EQ(storedValue(CKov::kInstrumentFolderKey), c.stored);
    }
}

TEST_F(CKovLibrary, ScanOffersInstrumentsInNaturalOrderNamedFromTheirHeaders)
{
    writeInstrument("Lib/b10.tak", "Ten");
    writeInstrument("Lib/b2.tak", "Two");
    writeInstrument("Lib/Sub/a.tak", "Sub A");
    // A file with an empty name header is still listed, while junk.tak has no valid header and is
    // dropped.
    writeInstrument("Lib/nameless.tak", "");
    folder("Lib").getChildFile("junk.tak").replaceWithText("not an instrument");
    storeInstrumentFolder(folder("Lib").getFullPathName());

    CKov processor;
    // Whole paths in upper case: "SUB/A.TAK" comes after "NAMELESS.TAK".
    const juce::StringArray expected { "b2.tak", "b10.tak", "nameless.tak", "Sub/a.tak" };
    // Four of the five files remain; natural order compares digit runs as numbers, so b2 comes
    // before b10.
    ASSERT_EQ(processor.getNumPrograms(), expected.size());
    const auto library = processor.instrumentLibrary();
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(library->file(i), folder("Lib").getChildFile(expected[i])) << i;
    EXPECT_EQ(processor.getProgramName(0), "Two");
    EXPECT_EQ(processor.getProgramName(1), "Ten");
    // An empty header gives an empty program name, as do the out-of-range indices below.
    EXPECT_EQ(processor.getProgramName(2), "");
    EXPECT_EQ(processor.getProgramName(3), "Sub A");
    EXPECT_EQ(processor.getProgramName(-1), "");
    EXPECT_EQ(processor.getProgramName(4), "");

    // The scan asked for the first program.
    EXPECT_EQ(CKovTestPeer::requestedInstrumentPath(processor), library->file(0).getFullPathName());
    ASSERT_TRUE(waitForLoad(processor));
    EXPECT_EQ(processor.getLoadedInstrumentPath(), library->file(0).getFullPathName());
    EXPECT_EQ(processor.getCurrentProgramIndex(), 0);
    EXPECT_EQ(processor.getCurrentProgram(), 0);
}

TEST_F(CKovLibrary, ChosenFolderIsRememberedUnderTheBuiltInKeyWhoeverWroteTheInstruments)
{
    // The third argument is the author, which the library reports as its vendor.
    writeInstrument("Theirs/x.tak", "X", "Someone Else");
    const juce::String theirs = folder("Theirs").getFullPathName();
    {
        CKov processor;
        processor.scanInstrumentFolder(theirs);
        EXPECT_EQ(processor.instrumentLibrary()->vendorName(), "Someone Else");
        waitForLoad(processor);
    }
    // The folder is stored under the processor's own key even though the instruments name another
    // vendor.
    EXPECT_EQ(storedValue(CKov::kInstrumentFolderKey), theirs);
    CKov restarted;
    // A new processor reads that stored folder back and finds its one instrument.
    EXPECT_EQ(CKovTestPeer::searchPath(*restarted.instrumentLibrary()), theirs);
    EXPECT_EQ(restarted.getNumPrograms(), 1);
    waitForLoad(restarted);
}

TEST_F(CKovLibrary, FileWithoutAuthorIsLeftOutAndEmptiesTheVendorWhenItIsLast)
{
    writeInstrument("Mixed/a.tak", "A");
    // An empty author leaves z.tak out of the programs, and because it is scanned last the vendor
    // ends up empty.
    writeInstrument("Mixed/z.tak", "Z", "");
    CKov processor;
    processor.scanInstrumentFolder(folder("Mixed").getFullPathName());
    EXPECT_EQ(processor.getNumPrograms(), 1);
    EXPECT_EQ(processor.getProgramName(0), "A");
    EXPECT_EQ(processor.instrumentLibrary()->vendorName(), "");
    waitForLoad(processor);
}

TEST_F(CKovLibrary, SettingsChangedJustBeforeDestructionAreSaved)
{
    {
        CKov processor;
        processor.getSettings().setValue("missing folder", "/somewhere");
    }
    // The key was written in lower case but is read back in upper case.
    EXPECT_EQ(storedValue("MISSING FOLDER"), "/somewhere");
    EXPECT_TRUE(home().getChildFile(".config/Wendrel/pluginsettings.dat").existsAsFile());
}

TEST_F(CKovLibrary, ProgramChangeLoadsThatInstrumentAndReportsItAsCurrent)
{
    writeInstrument("Two/one.tak", "One");
    writeInstrument("Two/two.tak", "Two");
    storeInstrumentFolder(folder("Two").getFullPathName());
    CKov processor;
    ASSERT_TRUE(waitForLoad(processor));
    // Program 1 is two.tak in name order.
    processor.setCurrentProgram(1);
    ASSERT_TRUE(waitForLoad(processor));
    EXPECT_EQ(processor.getCurrentProgram(), 1);
    EXPECT_EQ(processor.getCurrentProgramIndex(), 1);

    // Indices outside the list change nothing.
    for (int index : { -1, 2 }) {
        // The list holds two programs, so -1 and 2 start no load and keep program 1.
        processor.setCurrentProgram(index);
        EXPECT_FALSE(processor.isLoadingInstrument());
        EXPECT_EQ(processor.getCurrentProgram(), 1);
    }

    // A rescan forgets the index until a listed file loads again, but the
    // loaded file is still found.
    processor.scanInstrumentFolder(folder("Two").getFullPathName());
    ASSERT_TRUE(waitForLoad(processor));
    // The rescan asks for program 0 as the first scan did, so after its load the current program
    // is 0.
    EXPECT_EQ(processor.getCurrentProgram(), 0);
}

// A host saves a program chosen in the plug-in's window only when it hears
// the choice as the user's edit; a program, a project or a load of the
// host's is never one (a host that records automation would record it).
TEST_F(CKovLibrary, OnlyAChoiceMadeInTheWindowIsTheUsersChange)
{
    const juce::File one = writeInstrument("Three/one.tak", "One");
    writeInstrument("Three/two.tak", "Two");
    writeInstrument("Three/three.tak", "Three");
    storeInstrumentFolder(folder("Three").getFullPathName());
    CKov processor;
    ParameterEvents heard;
    // heard counts the changes that the host hears as the user's own choice.
    processor.addListener(&heard);
    ASSERT_TRUE(waitForLoad(processor));
    pumpPendingMessages();
    // Messages are pumped first, so anything the first load posted has arrived before the count is
    // checked.
    EXPECT_EQ(heard.userChoices(), 0) << "the first load";

    // Listed by name: one, three, two.
    processor.setCurrentProgram(2);
    ASSERT_TRUE(waitForLoad(processor));
    juce::MemoryBlock programTwo;
    // The state is captured while "two" (index 2) is loaded; restoring it later must return to
    // index 2.
    processor.getStateInformation(programTwo);

    const struct {
        const char* way;
        std::function<void()> choose;
        int expectedProgram;
        bool usersChange;
    } ways[] = {
        { "the window's menu", [&] { processor.loadInstrument(1, {}); }, 1, true },
        { "a program of the host's", [&] { processor.setCurrentProgram(0); }, 0, false },
        { "the window's file choice",
          [&] { processor.loadInstrument(-1, one.getSiblingFile("three.tak").getFullPathName()); }, 1, true },
        { "a project the host opens",
          [&] { processor.setStateInformation(programTwo.getData(), static_cast<int>(programTwo.getSize())); }, 2,
          false },
        { "the window's folder choice",
          [&] { processor.scanInstrumentFolder(folder("Three").getFullPathName()); }, 0, true },
    };
    // Each way must land on its program, and the count must rise by one only for choices made in
    // the window.
    for (const auto& way : ways) {
        const int before = heard.userChoices();
        way.choose();
        ASSERT_TRUE(waitForLoad(processor)) << way.way;
        pumpPendingMessages();
        EXPECT_EQ(processor.getCurrentProgram(), way.expectedProgram) << way.way;
        EXPECT_EQ(heard.userChoices() - before, way.usersChange ? 1 : 0) << way.way;
    }
    // heard is declared after the processor, so it is destroyed first; removing it here keeps the
    // processor from holding a dangling listener.
    processor.removeListener(&heard);
}

} // namespace
