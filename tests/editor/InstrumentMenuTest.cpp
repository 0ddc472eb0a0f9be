// The instrument menu's items, ticks and folder submenus.
#include "editor/InstrumentMenu.h"
#include "support/MenuText.h"

#include <gtest/gtest.h>

namespace {

struct MenuCase {
    const char* paths; // separated by "|"
    const char* loaded;
    const char* expected;
};

const MenuCase kMenuCases[] = {
    { "", "", "" },
    // One folder: flat, in list order.
    { "C:\\A\\x.tak|C:\\A\\y.tak", "C:\\A\\y.tak", "1 x; 2 y*" },
    // Folders in order of first appearance, each keeping its files in list
    // order; a folder's title loses its extension.
    { "C:\\B.lib\\z.tak|C:\\A\\x.tak|C:\\B.lib\\w.tak", "C:\\A\\x.tak", "B[1 z; 3 w]; A[2 x*]" },
    // Folders differ by case; the whole path is compared for the tick.
    { "C:\\A\\x.tak|C:\\a\\x.tak", "c:\\a\\x.tak", "A[1 x]; a[2 x]" },
    // No separator: the path is its own folder; a leading one: the empty folder.
    { "x.tak|\\y.tak", "", "x[1 x]; [2 y]" },
};

TEST(InstrumentMenu, ItemsTicksAndFolderSubmenus)
{
    for (const auto& c : kMenuCases) {
        juce::StringArray paths;
        paths.addTokens(c.paths, "|", {});
        paths.removeEmptyStrings();
        juce::StringArray names;
        for (const auto& path : paths)
            names.add(path.fromLastOccurrenceOf("\\", false, false).upToFirstOccurrenceOf(".", false, false));
        EXPECT_EQ(kovwin::test::menuText(buildInstrumentMenu(paths, names, c.loaded, '\\')), c.expected) << c.paths;
    }
}

} // namespace
