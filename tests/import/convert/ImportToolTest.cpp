// kovwin-import run as a user runs it: what it prints, where it writes, and
// a one-line reason with a non-zero exit when it cannot.
#include "ConvertFixtures.h"
#include "import/soundfont/SoundFontWriter.h"
#include "support/TempDirectory.h"
#include "tools/instrument-writer/Tones.h"
#include "tools/instrument-writer/WavFile.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace {

// POSIX single quoting: each embedded quote closes the string, adds an escaped quote and reopens
// it, so a'b becomes 'a'\''b'.
std::string shellQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

struct ToolRun {
    // Stays -1 when the tool did not exit normally, for example when a signal ended it.
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the tool in folder with the given home folder.
ToolRun runTool(const kovwin::test::TempDirectory& folder, const std::vector<std::string>& arguments)
{
    // Running from the folder makes relative arguments resolve there, and HOME points at it so a
    // default output stays inside the temporary folder.
    std::string command = "cd " + shellQuoted(folder.path()) + " && HOME=" + shellQuoted(folder.path()) + " " + shellQuoted(KOVWIN_IMPORT_TOOL);
    for (const auto& argument : arguments)
        command += " " + shellQuoted(argument);
    // Output goes to out.txt and err.txt in the same folder, which is why the failure cases expect
    // those two among its entries.
    command += " >" + shellQuoted(folder.file("out.txt")) + " 2>" + shellQuoted(folder.file("err.txt"));
    ToolRun run;
    const int status = std::system(command.c_str());
    // std::system returns a wait status; only a normal exit yields the tool's code.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = kovwin::test::fileText(folder.file("out.txt"));
    run.err = kovwin::test::fileText(folder.file("err.txt"));
    return run;
}

// A one-zone SFZ over a WAV written here, with an opcode no instrument holds.
void writeSfz(const kovwin::test::TempDirectory& folder)
{
    ASSERT_TRUE(kovwin::writer::writeWav(folder.file("tone.wav"), kovwin::writer::makeRamp(2000, 1)));
    // Both regions give cutoff, so the report must count it twice.
    std::ofstream(folder.file("Organ.sfz")) << "<region> sample=tone.wav lokey=40 hikey=80 pitch_keycenter=60 cutoff=500\n"
                                               "<region> sample=tone.wav key=90 cutoff=800\n";
}

struct FailureCase {
    const char* name;
    std::vector<std::string> arguments;
    int exitCode;
    std::string reason;
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

class ImportToolFailure : public testing::TestWithParam<FailureCase> {};

// Each case runs beside a text file and a SoundFont holding only the four bytes RIFF. Usage errors
// exit 2 with two lines on stderr, other failures exit 1 with one, stdout stays empty and the
// folder ends with only the four files the run itself made.
TEST_P(ImportToolFailure, ExitsNonZeroWithAOneLineReasonAndWritesNothing)
{
    kovwin::test::TempDirectory folder;
    std::ofstream(folder.file("notes.txt")) << "not an instrument";
    std::ofstream(folder.file("broken.sf2")) << "RIFF";
    const ToolRun run = runTool(folder, GetParam().arguments);
    EXPECT_EQ(run.exitCode, GetParam().exitCode);
    EXPECT_NE(run.err.find(GetParam().reason), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), GetParam().exitCode == 2 ? 2 : 1) << run.err;
    EXPECT_TRUE(run.out.empty());
    EXPECT_EQ(kovwin::test::folderEntries(folder.path()), (std::vector<std::string> { "broken.sf2", "err.txt", "notes.txt", "out.txt" }));
}

INSTANTIATE_TEST_SUITE_P(Commands, ImportToolFailure,
    testing::Values(FailureCase { "no source", {}, 2, "no source named" },
        FailureCase { "an unknown option", { "a.sfz", "--bogus" }, 2, "--bogus" },
        FailureCase { "a preset that is no bank and program", { "a.sf2", "--preset", "1-2" }, 2, "BANK:PROGRAM" },
        FailureCase { "two sources", { "a.sfz", "b.sfz" }, 2, "one source" },
        FailureCase { "a file of another kind", { "notes.txt", "--out", "." }, 1, "not an SFZ file or a SoundFont" },
        FailureCase { "a missing SFZ file", { "missing.sfz", "--out", "." }, 1, "missing.sfz" },
        FailureCase { "a broken SoundFont", { "broken.sf2", "--out", "." }, 1, "broken.sf2" },
        FailureCase { "listing a broken SoundFont", { "broken.sf2", "--list" }, 1, "broken.sf2" }));

TEST(ImportTool, ImportsIntoTheFolderGivenAndPrintsWhatItWroteTheReportAndTheSpace)
{
    kovwin::test::TempDirectory folder;
    writeSfz(folder);
    const ToolRun run = runTool(folder, { "Organ.sfz", "--out", folder.file("Library") });
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The tool makes a folder named after the source and names the instrument after it too.
    const std::string instrument = folder.file("Library/Organ/Organ.tak");
    EXPECT_NE(run.out.find("Wrote 1 instrument into " + folder.file("Library/Organ")), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(instrument), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("cutoff: 2 times, not imported"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Disk space used: "), std::string::npos) << run.out;
    const auto engine = kovwin::test::loadInstrument(instrument);
    ASSERT_NE(engine, nullptr);
    // Both regions of the SFZ become zones of the first group.
    EXPECT_EQ(engine->groupAt(0)->zones.size(), 2u);
}

TEST(ImportTool, WritesWhereThePluginListsInstrumentsByDefault)
{
    kovwin::test::TempDirectory folder;
    writeSfz(folder);
    const ToolRun run = runTool(folder, { "Organ.sfz" });
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // With HOME pointing at the temporary folder, the default output lands in
    // .vst3/KovWin.instruments under it.
    EXPECT_NE(kovwin::test::loadInstrument(folder.file(".vst3/KovWin.instruments/Organ/Organ.tak")), nullptr) << run.out;
}

TEST(ImportTool, ListsASoundFontsPresetsAndImportsTheOnesAskedFor)
{
    namespace sf = kovwin::test::soundfont;
    kovwin::test::TempDirectory folder;
    sf::SoundFontSpec spec = sf::sineSoundFont();
    // A copy of the first preset at bank 8, program 5 gives a second preset to list and choose.
    spec.presets.push_back(spec.presets[0]);
    spec.presets[1].name = "Second";
    spec.presets[1].bank = 8;
    spec.presets[1].program = 5;
    ASSERT_TRUE(sf::writeBytes(folder.file("Sines.sf2"), sf::buildSoundFont(spec)));

    const ToolRun list = runTool(folder, { "Sines.sf2", "--list" });
    ASSERT_EQ(list.exitCode, 0) << list.err;
    // Bank and program are listed as three zero-padded digits each, joined by a colon.
    EXPECT_NE(list.out.find("008:005  Second"), std::string::npos) << list.out;

    const ToolRun run = runTool(folder, { "Sines.sf2", "--out", folder.file("Library"), "--preset", "8:5" });
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Only the preset asked for is written, its file named bank-program and name.
    EXPECT_EQ(kovwin::test::folderEntries(folder.file("Library/Sines")), (std::vector<std::string> { "008-005 Second.tak", "Samples" }));
}

} // namespace
