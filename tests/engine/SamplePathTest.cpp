/*
 * Checks how a sample path stored in an instrument file, written with Windows separators and often
 * relative, is resolved against the instrument file's folder and turned into a path this platform
 * can open. resolveSamplePath joins in stored backslash form, and toStoredSeparators and
 * toOpenablePath convert between stored and platform separators. isDrivePath and canNameFileHere
 * let drive paths be recognised, so they fail as missing where they cannot name a file.
 */
#include "engine/files/SamplePath.h"

#include <gtest/gtest.h>

namespace {

struct PathCase {
    const char* sample;
    const char* instrument;
    const char* expected;
};

std::string openable(const PathCase& c)
{
    // The instrument path is put into stored separators, resolved, and the result converted back,
    // so a POSIX instrument path follows the same rules as a Windows one.
    return toOpenablePath(resolveSamplePath(c.sample, toStoredSeparators(c.instrument)));
}

} // namespace

TEST(SamplePath, StoredWindowsPathsResolveAgainstTheInstrumentFolder)
{
    const PathCase cases[] = {
        { "..\\..\\Samples\\a.wav", "D:\\Lib\\Inst\\x.tak", "D:\\Samples\\a.wav" },
        { "Samples/a.wav", "D:\\Lib\\Inst\\x.tak", "D:\\Lib\\Inst\\Samples\\a.wav" },
        { "C:\\a.wav", "D:\\Lib\\Inst\\x.tak", "C:\\a.wav" },
        { "\\a.wav", "D:\\Lib\\Inst\\x.tak", "\\a.wav" },
        { "..\\..\\Samples\\a.wav", ".\\x.tak", "..\\..\\Samples\\a.wav" },
        { "Samples/a.wav", ".\\Inst\\x.tak", "Samples/a.wav" },
        { "", "D:\\Lib\\x.tak", "" },
        // More parent steps than folders: the folder stops at its root part.
        { "..\\..\\..\\..\\a.wav", "D:\\Lib\\x.tak", "D:\\a.wav" },
        // Only leading parent steps are counted; the part after the last one is kept.
        { "Sub\\..\\a.wav", "D:\\Lib\\Inst\\x.tak", "D:\\Lib\\a.wav" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(resolveSamplePath(c.sample, c.instrument), c.expected) << c.sample << " in " << c.instrument;
}

TEST(SamplePath, LinuxInstrumentPathsGiveOpenablePaths)
{
    const PathCase cases[] = {
        { "..\\..\\Samples\\a.wav", "/Lib/Inst/x.tak", "/Samples/a.wav" },
        { "Samples/a.wav", "/Lib/Inst/x.tak", "/Lib/Inst/Samples/a.wav" },
        { "Samples\\a.wav", "/Lib/Inst/x.tak", "/Lib/Inst/Samples/a.wav" },
        { "/abs/a.wav", "/Lib/Inst/x.tak", "/abs/a.wav" },
        { "\\a.wav", "/Lib/Inst/x.tak", "/a.wav" },
        { "..\\a.wav", "./x.tak", "../a.wav" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(openable(c), c.expected) << c.sample << " in " << c.instrument;
}

TEST(SamplePath, DrivePathsAreRecognisedSoTheyCanFailAsMissing)
{
    EXPECT_TRUE(isDrivePath("C:\\a.wav"));
    EXPECT_TRUE(isDrivePath(toOpenablePath(resolveSamplePath("x.wav", "D:\\Lib\\x.tak"))));
    EXPECT_FALSE(isDrivePath("/Lib/a.wav"));
    EXPECT_FALSE(isDrivePath("a"));
}

TEST(SamplePath, DrivePathsNameFilesOnlyOnWindows)
{
    const std::string drivePath = toOpenablePath(resolveSamplePath("..\\Samples\\a.wav", "D:\\Lib\\Inst\\x.tak"));
#ifdef _WIN32
    // A Windows-authored path opens as written.
    EXPECT_EQ(drivePath, "D:\\Lib\\Samples\\a.wav");
    EXPECT_TRUE(canNameFileHere(drivePath));
#else
    // Off Windows the openable form uses forward slashes but keeps the drive letter.
    // canNameFileHere rejects it there while accepting an absolute POSIX path.
    EXPECT_EQ(drivePath, "D:/Lib/Samples/a.wav");
    EXPECT_FALSE(canNameFileHere(drivePath));
    EXPECT_TRUE(canNameFileHere("/Lib/Samples/a.wav"));
#endif
}
