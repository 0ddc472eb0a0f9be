// The instrument menu's folder grouping and the filter on web addresses
// that layouts ask the editor to open.
#include "editor/InstrumentMenu.h"
#include "editor/WebAddress.h"

#include <gtest/gtest.h>

namespace
{

TEST(InstrumentMenu, OneFolderIsFlatSeveralBecomeSubmenusInFirstOrder)
{
    // With a single folder the result is one group holding every file index in list order.
    const auto flat = groupInstrumentsByFolder({ "C:\\A\\x.tak", "C:\\A\\y.tak" }, '\\');
    ASSERT_EQ(flat.size(), 1u);
    EXPECT_EQ(flat[0].files, (std::vector<int> { 0, 1 }));

    // Groups follow the order in which folders first appear, and each keeps its file indexes in
    // list order, so A gets 0 and 2. A title drops the folder's extension (B.lib gives B), while
    // folder keeps the full path.
    const auto split = groupInstrumentsByFolder({ "/lib/A/x.tak", "/lib/B.lib/z.tak", "/lib/A/y.tak" }, '/');
    ASSERT_EQ(split.size(), 2u);
    EXPECT_EQ(split[0].title, "A");
    EXPECT_EQ(split[0].files, (std::vector<int> { 0, 2 }));
    EXPECT_EQ(split[1].title, "B");
    EXPECT_EQ(split[1].folder, "/lib/B.lib");
    EXPECT_EQ(split[1].files, (std::vector<int> { 1 }));

    // Another system's separator does not split.
    const auto foreign = groupInstrumentsByFolder({ "C:\\A\\x.tak", "C:\\B\\y.tak" }, '/');
    EXPECT_EQ(foreign.size(), 2u);
    // When no separator matches, each whole path stands as its own folder.
    EXPECT_EQ(foreign[0].folder, "C:\\A\\x.tak");
}

TEST(WebAddress, OpensOnlyAbsoluteHttpAddresses)
{
    // Only http and https addresses with a host pass, and the scheme is matched regardless of
    // case. Addresses are refused when they contain spaces, quotes, backticks, backslashes,
    // newlines or dollar-parenthesis text, as are non-ASCII host characters and a 3000-character
    // path.
    const std::pair<const char*, bool> cases[] = {
        { "https://example.com", true },
        { "http://example.com/a/b?c=d&e=f#g", true },
        { "HTTPS://Example.com:8080/path%20x", true },
        { "", false },
        { "example.com", false },
        { "file:///etc/passwd", false },
        { "/usr/bin/xterm", false },
        { "javascript:alert(1)", false },
        { "ftp://example.com", false },
        { "https://", false },
        { "https:///path", false },
        { "https://example.com/$(touch /tmp/x)", false },
        { "https://example.com/`id`", false },
        { "https://example.com/a b", false },
        { "https://example.com/'quoted'", false },
        { "https://example.com/\"q\"", false },
        { "https://example.com/a\\b", false },
        { "https://example.com/\n", false },
        { "--help", false },
    };
    for (const auto& [text, openable] : cases)
        EXPECT_EQ(webaddress::isOpenable(text), openable) << text;
    EXPECT_FALSE(webaddress::isOpenable("https://example.com/" + juce::String::repeatedString("a", 3000)));
    EXPECT_FALSE(webaddress::isOpenable(juce::String::fromUTF8("https://ex\xc3\xa4mple.com")));
    // open returns null for an address that isOpenable refuses.
    EXPECT_EQ(webaddress::open("https://example.com/$(touch /tmp/x)"), nullptr);
}

} // namespace
