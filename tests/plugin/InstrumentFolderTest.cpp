/*
 * Tests the instrument-folder helpers. defaultInstrumentFolder turns a module path into a sibling
 * ".instruments" folder. sortInstrumentFiles and instrumentFileLess give program order.
 * searchPathFolders filters a semicolon-separated search path. findInstrumentFiles collects .tak
 * files from such a path. The first three tests work on literal paths. The InstrumentFolderOnDisk
 * fixture gives each remaining test its own temporary folder and removes it afterwards.
 */
#include "plugin/InstrumentFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

struct FolderCase {
    const char* modulePath;
    const char* expected;
};

TEST(InstrumentFolder, DefaultFolderSitsBesideTheModuleOrItsBundle)
{
    // Inside a ".vst3" bundle's Contents/<arch> folder, the result sits beside the bundle and
    // takes the bundle's name, so "/opt/Renamed.vst3/…/KovWin.so" gives
    // "/opt/Renamed.instruments". Otherwise only the module's own extension goes: the dot in the
    // folder "x.y" and a leading-dot name are kept. A "Contents" folder without a bundle above it
    // is not treated as a bundle. Empty and relative paths give an empty result.
    const FolderCase cases[] = {
        { "/home/u/.vst3/KovWin.vst3/Contents/x86_64-linux/KovWin.so", "/home/u/.vst3/KovWin.instruments" },
        { "/opt/Renamed.vst3/Contents/aarch64-linux/KovWin.so", "/opt/Renamed.instruments" },
        { "/opt/Win.vst3/Contents/x86_64-win/KovWin.vst3", "/opt/Win.instruments" },
        { "/opt/plugins/KovWin.so", "/opt/plugins/KovWin.instruments" },
        { "/opt/x.y/KovWin", "/opt/x.y/KovWin.instruments" },
        { "/opt/.hidden", "/opt/.hidden.instruments" },
        { "/opt/Contents/x86_64-linux/KovWin.so", "/opt/Contents/x86_64-linux/KovWin.instruments" },
        { "", "" },
        { "relative/KovWin.so", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(kovwin::defaultInstrumentFolder(c.modulePath), juce::String(c.expected)) << c.modulePath;
}

TEST(InstrumentFolder, ProgramOrderIsNaturalAndIgnoresCase)
{
    juce::Array<juce::File> files { juce::File("/lib/b10.tak"), juce::File("/lib/B2.tak"), juce::File("/lib/a/z.tak"),
                                    juce::File("/lib/b1.tak") };
    kovwin::sortInstrumentFiles(files);
    // Digits compare as numbers and letters ignore case, so b1 < B2 < b10. The whole path is
    // compared, so "a/z" comes before every "b…".
    const juce::StringArray expected { "/lib/a/z.tak", "/lib/b1.tak", "/lib/B2.tak", "/lib/b10.tak" };
    ASSERT_EQ(files.size(), expected.size());
    for (int i = 0; i < files.size(); ++i)
        EXPECT_EQ(files[i].getFullPathName(), expected[i]) << i;

    // Paths equal but for case: an order that is the same either way round.
    const juce::File upper("/lib/X.tak"), lower("/lib/x.tak");
    // The comparator must stay a strict weak order: two paths differing only in case may tie, but
    // neither may be less than the other.
    EXPECT_FALSE(kovwin::instrumentFileLess(upper, lower) && kovwin::instrumentFileLess(lower, upper));
    EXPECT_FALSE(kovwin::instrumentFileLess(upper, upper));
}

// A library sorted whole holds every file it was given, each in program
// order after the one before: case variants, numbers of several widths,
// sub-folders and a file listed twice.
TEST(InstrumentFolder, SortingALibraryKeepsEveryFileInProgramOrder)
{
    juce::Array<juce::File> files;
    juce::StringArray given;
    // 7 and 40 share no factor, so (i * 7) % 40 visits each of 0–39 once. With three prefixes that
    // makes 120 paths.
    for (int i = 0; i < 40; ++i) {
        const juce::String name = juce::String((i * 7) % 40) + ".tak";
        for (const char* prefix : { "/lib/Set ", "/lib/set ", "/lib/sub/A" })
            given.add(prefix + name);
    }
    // The duplicate brings the total to 121.
    given.add("/lib/set 3.tak");
    // 37 and 121 share no factor, so each given path is added exactly once, in a scrambled order.
    for (int i = 0; i < given.size(); ++i)
        files.add(juce::File(given[(i * 37) % given.size()]));

    kovwin::sortInstrumentFiles(files);
    juce::StringArray sorted;
    for (int i = 0; i < files.size(); ++i) {
        sorted.add(files[i].getFullPathName());
        if (i > 0) {
            // Each neighbour must not be less than the one before it, which checks the whole order
            // pairwise.
            ASSERT_FALSE(kovwin::instrumentFileLess(files[i], files[i - 1])) << sorted[i];
        }
    }
    // Sorting both lists with the same plain order compares them as multisets: nothing lost,
    // nothing added, the duplicate kept.
    sorted.sort(false);
    given.sort(false);
    EXPECT_EQ(sorted, given);
}

class InstrumentFolderOnDisk : public testing::Test {
protected:
    void SetUp() override
    {
        // A fresh Uuid in the name keeps concurrent or leftover runs apart.
        root = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("kovwin-folder-" + juce::Uuid().toString());
        ASSERT_TRUE(root.createDirectory());
    }
    void TearDown() override { root.deleteRecursively(false); }

    // Creates the parent folders first, so nested relative paths work.
    juce::File touch(const juce::String& relative)
    {
        const juce::File file = root.getChildFile(relative);
        file.getParentDirectory().createDirectory();
        file.replaceWithText("x");
        return file;
    }

    juce::File root;
};

TEST_F(InstrumentFolderOnDisk, SearchPathKeepsOnlyExistingAbsoluteFoldersOtherThanTheRoot)
{
    const juce::File a = root.getChildFile("a");
    const juce::File spaced = root.getChildFile("with space");
    a.createDirectory();
    spaced.createDirectory();
    // Only a and spaced should survive, in this order. The path mixes surrounding spaces, empty
    // entries, the root "/", a relative entry, a missing folder, a quoted folder containing a
    // space, and a plain file.
    const juce::String path = " " + a.getFullPathName() + " ;;/;relative/folder;" + root.getChildFile("missing").getFullPathName()
                              + ";\"" + spaced.getFullPathName() + "\";" + touch("file.tak").getFullPathName();
    const auto folders = kovwin::searchPathFolders(path);
    ASSERT_EQ(folders.size(), 2);
    EXPECT_EQ(folders[0], a);
    EXPECT_EQ(folders[1], spaced);
}

TEST_F(InstrumentFolderOnDisk, FindsInstrumentsInSubfoldersWithoutLoopingThroughLinks)
{
    touch("lib/one.tak");
    touch("lib/deep/er/two.tak");
    touch("lib/notes.txt");
    touch("lib/three.TAK");
    const juce::File lib = root.getChildFile("lib");
    // The link inside deep points back at lib, making a cycle. The walk must still end.
    ASSERT_EQ(symlink(lib.getFullPathName().toRawUTF8(), lib.getChildFile("deep/loop").getFullPathName().toRawUTF8()), 0);

    const auto files = kovwin::findInstrumentFiles(lib.getFullPathName());
    juce::StringArray names;
    for (const auto& f : files)
        names.add(f.getFileName());
    EXPECT_TRUE(names.contains("one.tak"));
    EXPECT_TRUE(names.contains("two.tak"));
    EXPECT_FALSE(names.contains("notes.txt"));
    // Names follow the file system's case sensitivity.
    EXPECT_EQ(names.contains("three.TAK"), !juce::File::areFileNamesCaseSensitive());
    // A bounded count shows the cycle was not followed over and over.
    EXPECT_LE(files.size(), 4);

    // A folder named twice contributes twice.
    EXPECT_EQ(kovwin::findInstrumentFiles(lib.getChildFile("deep/er").getFullPathName() + ";"
                                          + lib.getChildFile("deep/er").getFullPathName())
                  .size(),
              2);
}

} // namespace
