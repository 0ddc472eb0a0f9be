// The instrument writer's command line, run as a user runs it: the files it
// writes must be ones the plug-in lists (an author) and shows (a layout).
#include "data/engine/DefaultPlayerLayout.h"
#include "engine/instrument/MInstrument.h"
#include "plugin/PluginIdentity.h"
#include "support/TempDirectory.h"
#include "tools/instrument-writer/WavFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::string kBuiltInLayout(kDefaultPlayerLayout, kDefaultPlayerLayoutLength);
const std::string kOwnLayout = "<PlayerLayout width=\"300\" height=\"200\"/>";

std::string shellQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Whether the tool ran and reported success.
bool runWriter(const std::vector<std::string>& arguments)
{
    std::string command = shellQuoted(KOVWIN_WRITE_INSTRUMENT);
    for (const auto& argument : arguments)
        command += " " + shellQuoted(argument);
    return std::system(command.c_str()) == 0;
}

struct ToolCase {
    const char* name;
    // "@" stands for the instrument's path, "%" for a WAV file's, "&" for a
    // layout file's.
    std::vector<std::string> arguments;
    std::string author;
    std::string layout;
};

void PrintTo(const ToolCase& c, std::ostream* os)
{
    *os << c.name;
}

class WriteInstrumentTool : public testing::TestWithParam<ToolCase> {};

TEST_P(WriteInstrumentTool, StoresTheAuthorAndLayoutTheCommandAsksFor)
{
    const ToolCase& c = GetParam();
    kovwin::test::TempDirectory folder;
    const std::string instrument = folder.file("Piano.tak");
    const std::string wav = folder.file("C4.wav");
    const std::string layoutFile = folder.file("layout.xml");
    ASSERT_TRUE(kovwin::writer::writeWav(wav, kovwin::writer::makeRamp(64, 1)));
    std::ofstream(layoutFile) << kOwnLayout;

    std::vector<std::string> arguments;
    for (const auto& argument : c.arguments)
        arguments.push_back(argument == "@" ? instrument : argument == "%" ? wav + ":60:55:66" : argument == "&" ? layoutFile : argument);
    ASSERT_TRUE(runWriter(arguments));

    // The plug-in's library reads the author with this call and passes over
    // a file that has none.
    std::string name, author;
    MInstrument::readHeader(instrument, name, author);
    EXPECT_EQ(author, c.author);
    const auto engine = std::make_unique<MInstrument>();
    ASSERT_TRUE(engine->loadFromFile(instrument));
    EXPECT_EQ(engine->layoutXml(), c.layout);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, WriteInstrumentTool,
    testing::Values(
        ToolCase { "AsTheReadmeShows", { "--out", "@", "--name", "Piano", "--zone", "%" }, kovwin::identity::vendorName,
                   kBuiltInLayout },
        ToolCase { "Embedded", { "--out", "@", "--embedded", "--zone", "%" }, kovwin::identity::vendorName, kBuiltInLayout },
        ToolCase { "OwnAuthorAndLayout", { "--out", "@", "--author", "Someone", "--layout", "&", "--zone", "%" }, "Someone",
                   kOwnLayout },
        ToolCase { "NoLayout", { "--out", "@", "--no-layout", "--zone", "%" }, kovwin::identity::vendorName, "" },
        ToolCase { "Demo", { "--demo", "@" }, kovwin::identity::vendorName, kBuiltInLayout },
        ToolCase { "DemoWithoutLayout", { "--demo", "@", "--no-layout" }, kovwin::identity::vendorName, "" }),
    [](const testing::TestParamInfo<ToolCase>& test) { return std::string(test.param.name); });

} // namespace
