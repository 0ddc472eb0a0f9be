// Finding moved samples on temporary folder trees: the sample's own folder,
// the remembered root, the user's folder choice, literal names, long answers,
// Windows-authored paths and linked folders.
#include "PluginFixture.h"

#include "MessagePump.h"
#include "plugin/MissingSampleLocator.h"
#include "support/WavWriter.h"

#include <future>
#include <unistd.h>

namespace {

using kovwin::test::FakeFolderChooser;
using kovwin::test::PluginTest;
using kovwin::test::pumpMessagesUntil;

// The settings key under which the locator keeps its remembered root; the tests set it to give a
// root and read it back to see which folder was kept.
constexpr const char* kRootKey = MissingSampleLocator::kFolderKey;

// A locator as a processor holds it: its root remembered in the settings
// file of the test's home.
struct Locator {
    // The fake chooser is installed before any locate, so every prompt lands in it and is recorded
    // as a title and a start folder.
    Locator() { locator.setFolderChooser(chooser.function()); }

    std::atomic<bool> abandon { false };
    // Built from the processor's settings options, so the file lies under the fixture's temporary
    // HOME; it and `abandon` are declared before `locator`, so both exist before the locator is
    // given them.
    juce::PropertiesFile settings { CKov::settingsOptions() };
    FakeFolderChooser chooser;
    MissingSampleLocator locator { settings, abandon, {} };
};

class LocatingMissingSamples : public PluginTest {
protected:
    // Creates any missing parent folders and writes a one-character file, replacing one already
    // there.
    juce::File touch(const juce::String& relative) const
    {
        const juce::File file = home().getChildFile(relative);
        file.getParentDirectory().createDirectory();
        file.replaceWithText("x");
        return file;
    }

    // A symbolic link at `where` to the folder `target`, both below home.
    void link(const juce::String& target, const juce::String& where) const
    {
        const juce::File place = home().getChildFile(where);
        place.getParentDirectory().createDirectory();
        // The target is given as an absolute path, so the link resolves wherever it sits; symlink
        // returns 0 on success.
        ASSERT_EQ(symlink(home().getChildFile(target).getFullPathName().toRawUTF8(), place.getFullPathName().toRawUTF8()), 0)
            << where;
    }

    // As the loader does: off the message thread, which stays free for the chooser.
    static juce::String locate(Locator& on, const juce::String& missingPath)
    {
        auto result = std::async(std::launch::async, [&] { return on.locator.locate(missingPath); });
        // Pumping the message loop here lets a chooser call made on the message thread be answered
        // while the worker waits; the wait is capped at 10000 ms.
        pumpMessagesUntil([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 10000);
        // get() hands back the worker's answer, or rethrows what it threw.
        return result.get();
    }
};

TEST_F(LocatingMissingSamples, SampleMovedIntoASubFolderOfItsOwnFolderIsFoundWithoutAPrompt)
{
    // The missing path names Samples/tone.wav, but the file lies two folders deeper, so only a
    // search below the sample's own folder finds it.
    const juce::File moved = touch("Samples/moved/deeper/tone.wav");
    Locator on;
    EXPECT_EQ(locate(on, home().getChildFile("Samples/tone.wav").getFullPathName()), moved.getFullPathName());
    EXPECT_TRUE(on.chooser.titles.isEmpty());
}

TEST_F(LocatingMissingSamples, RememberedRootIsSearchedSecondAndAChosenFolderIsKeptInTheSettingsFile)
{
    const juce::File inRoot = touch("Library/a/first.wav");
    const juce::File inPicked = touch("Picked/b/second.wav");
    const juce::File third = touch("Picked/c/third.wav");
    {
        Locator on;
        on.settings.setValue(kRootKey, home().getChildFile("Library").getFullPathName());
        on.chooser.answer = home().getChildFile("Picked");
        // /gone does not exist, so the remembered root Library is what finds first.wav.
        EXPECT_EQ(locate(on, "/gone/first.wav"), inRoot.getFullPathName());
        EXPECT_TRUE(on.chooser.titles.isEmpty());

        EXPECT_EQ(locate(on, "/gone/second.wav"), inPicked.getFullPathName());
        EXPECT_EQ(on.chooser.titles, juce::StringArray { "Locate Sample Folder for second.wav" });
        // With a root remembered, the chooser opens at that root.
        EXPECT_EQ(on.chooser.starts.at(0), home().getChildFile("Library"));
    }
    // storedValue opens a fresh PropertiesFile, so this reads what was saved, not the Locator's
    // copy.
    EXPECT_EQ(storedValue(kRootKey), home().getChildFile("Picked").getFullPathName());

    // A later run looks there before asking.
    Locator later;
    // A new Locator reads the stored root, now Picked, and finds third.wav under Picked/c without
    // a prompt.
    EXPECT_EQ(locate(later, "/gone/third.wav"), third.getFullPathName());
    EXPECT_TRUE(later.chooser.titles.isEmpty());
}

TEST_F(LocatingMissingSamples, CancelAnswersNothingStoresNothingAndTheChooserStartsAtHome)
{
    touch("Elsewhere/unrelated.wav");
    Locator on;
    // The default File answer is a cancel: nothing is found and nothing is stored.
    EXPECT_EQ(locate(on, "/gone/tone.wav"), "");
    ASSERT_EQ(on.chooser.starts.size(), 1u);
    EXPECT_EQ(on.chooser.starts[0], home());
    EXPECT_EQ(on.settings.getValue(kRootKey), "");

    // A chosen folder without the file is still remembered.
    on.chooser.answer = home().getChildFile("Elsewhere");
    // Elsewhere holds only unrelated.wav, so the search fails, yet the chosen folder is still
    // stored.
    EXPECT_EQ(locate(on, "/gone/tone.wav"), "");
    EXPECT_EQ(on.settings.getValue(kRootKey), on.chooser.answer.getFullPathName());
}

TEST_F(LocatingMissingSamples, WildcardNamesMatchNothingButThemselves)
{
    touch("Tree/a.wav");
    touch("Tree/sub/b.wav");
    Locator on;
    const juce::String tree = home().getChildFile("Tree").getFullPathName();
    for (const char* name : { "*", "*.wav", "?.wav", "[ab].wav" })
        EXPECT_EQ(on.locator.findFileInSearchPath(tree, name), "") << name;
    const juce::File literal = touch("Tree/sub/*.wav");
    // A file actually named "*.wav" is matched by that exact name.
    EXPECT_EQ(on.locator.findFileInSearchPath(tree, "*.wav"), literal.getFullPathName());
}

TEST_F(LocatingMissingSamples, WindowsAuthoredPathsSplitOnBothSeparatorsAndDrivePathsAreSearchedByName)
{
    const juce::File sample = touch("Samples/sub/tone.wav");
    Locator on;
    const juce::String samples = home().getChildFile("Samples").getFullPathName();
    // Backslashes are split as separators, so the own folder is Samples/sub and tone.wav is found
    // there.
    EXPECT_EQ(locate(on, samples + "\\sub\\tone.wav"), sample.getFullPathName());
    // Drive paths name no folder here; the root (home) is searched by name.
    EXPECT_EQ(locate(on, "D:\\Old Samples\\tone.wav"), sample.getFullPathName());
}

TEST_F(LocatingMissingSamples, ALibraryLinkedInFromElsewhereIsSearchedUnderTheSamplesFolderAndUnderTheRoot)
{
    // The library's real folder lies outside both searched trees, as on another disk.
    touch("OtherDisk/Strings/sub/violin.wav");
    touch("OtherDisk/Brass/horn.wav");
    link("OtherDisk/Strings", "Samples/Strings");
    link("OtherDisk/Brass", "Library/linked/Brass");
    Locator on;
    on.settings.setValue(kRootKey, home().getChildFile("Library").getFullPathName());
    // The answer keeps the path through the link, not the real path under OtherDisk.
    EXPECT_EQ(locate(on, home().getChildFile("Samples/violin.wav").getFullPathName()),
              home().getChildFile("Samples/Strings/sub/violin.wav").getFullPathName());
    // horn.wav is reached only through the link below the remembered root Library.
    EXPECT_EQ(locate(on, "/gone/horn.wav"), home().getChildFile("Library/linked/Brass/horn.wav").getFullPathName());
    EXPECT_TRUE(on.chooser.titles.isEmpty());
}

TEST_F(LocatingMissingSamples, LinkedLoopsEndTheSearchAndTheFoldersBeyondThemAreStillSearched)
{
    // Two links back to the root in one folder and two folders linked to each
    // other: a walk that re-entered folders would branch without end.
    touch("Loop/a/file.txt");
    link("Loop", "Loop/a/up");
    link("Loop", "Loop/a/up-again");
    link("Loop/b", "Loop/a/sideways");
    link("Loop/a", "Loop/b/sideways");
    const juce::File beyond = touch("Loop/c/beyond.wav");
    Locator on;
    const juce::String loop = home().getChildFile("Loop").getFullPathName();
    // The search for a name that is nowhere must end despite the loops.
    EXPECT_EQ(on.locator.findFileInSearchPath(loop, "absent.wav"), "");
    // c sits beside the looping folders, so finding beyond.wav shows the walk went on past them.
    EXPECT_EQ(on.locator.findFileInSearchPath(loop, "beyond.wav"), beyond.getFullPathName());
}

TEST_F(LocatingMissingSamples, AFoundPathTooLongForTheEnginesAnswerIsNoAnswer)
{
    juce::String deep = "Deep";
    // Each pass adds 24 bytes, so the folder's path ends at 520 bytes or more, longer than the
    // 512-byte answer buffer.
    while (home().getChildFile(deep).getFullPathName().getNumBytesAsUTF8() < 520)
        deep << "/folder-with-a-long-name";
    const juce::File far = touch(deep + "/tone.wav");
    const juce::File near = touch("Near/sub/near.wav");
    CKov processor;
    // A cancelling chooser lets a failed search return at once instead of waiting on a prompt.
    processor.setFolderChooser(kovwin::test::cancellingFolderChooser());
    const auto answerFor = [&](const juce::String& missing) {
        char answer[512];
        // Prefilled with 'z', so an empty result means the processor wrote a NUL at the start.
        std::memset(answer, 'z', sizeof answer);
        auto done = std::async(std::launch::async, [&] { processor.locateMissingSample(missing.toStdString(), answer); });
        pumpMessagesUntil([&] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 10000);
        done.get();
        return std::string(answer);
    };
    EXPECT_EQ(answerFor(home().getChildFile("Deep/tone.wav").getFullPathName()), "");
    EXPECT_EQ(answerFor(home().getChildFile("Near/near.wav").getFullPathName()), near.getFullPathName().toStdString());
    // The far file still exists, so the empty answer comes from the path's length, not from the
    // file being absent.
    EXPECT_TRUE(far.existsAsFile());
}

TEST_F(LocatingMissingSamples, ALoadTakesTheSampleFromTheChosenFolder)
{
    kovwin::test::WavContent wav;
    wav.format.channels = 2;
    for (int i = 0; i < 8820; ++i)
        wav.samples.push_back((i % 100 - 50) * 300);
    const juce::File picked = home().getChildFile("Picked");
    picked.createDirectory();
    kovwin::test::writeBytes(picked.getChildFile("missing-tone.wav").getFullPathName().toStdString(), kovwin::test::wavBytes(wav));
    // With missingSample true the zone names missing-tone.wav under home/nowhere, which is never
    // created, so the load must ask the chooser.
    const juce::File instrument = writeInstrument("Lib/missing.tak", "Missing", "Author", true);

    CKov processor;
    // A root beside the picked folder, so that only the chooser leads there.
    processor.getSettings().setValue(kRootKey, folder("Library").getFullPathName());
    FakeFolderChooser chooser;
    chooser.answer = picked;
    processor.setFolderChooser(chooser.function());
    processor.prepareToPlay(44100.0, 512);
    processor.loadInstrument(-1, instrument.getFullPathName());
    ASSERT_TRUE(waitForLoad(processor));
    EXPECT_EQ(chooser.titles, juce::StringArray { "Locate Sample Folder for missing-tone.wav" });

    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    // Note 69 is the zone's root key in the fixture's instrument.
    midi.addEvent(juce::MidiMessage::noteOn(1, 69, juce::uint8(127)), 0);
    buffer.clear();
    processAsHost(processor, buffer, midi);
    // A non-zero magnitude shows the chosen folder's sample was loaded and played.
    EXPECT_GT(buffer.getMagnitude(0, 0, 512), 0.0f);
}

} // namespace
