/*
 * Exercises the platform layer's free functions against the real file system and process: opening
 * files by UTF-8 name, 64-bit seek and tell, folder identities, the module's own path, the
 * open-stream limit, the seeded random sequence and the replaceable millisecond clock. Each file
 * test works in a temporary folder named after the process and removes it when it ends.
 */
#include "platform/FolderIdentity.h"
#include "platform/MillisecondClock.h"
#include "platform/ModulePath.h"
#include "platform/OpenStreamLimit.h"
#include "platform/Random.h"
#include "platform/Utf8File.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <process.h>
// Lets the shared getpid call below use the Windows runtime's process id function.
#define getpid _getpid
#else
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {
fs::path makeTempFolder()
{
    // The process id in the name keeps parallel runs of this program out of each other's folders;
    // create_directories does nothing if the folder already exists.
    auto folder = fs::temp_directory_path() / ("kovwin-platform-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    return folder;
}
} // namespace

TEST(Utf8File, OpensRegularFilesWithUtf8NamesAndRefusesEverythingElse)
{
    const auto folder = makeTempFolder();
    const auto name = folder / u8"Klavier \u00fcber \u00e9t\u00e9.tak";
    std::ofstream(name) << "TAK data";

    std::FILE* file = platform::openUtf8File(name.u8string(), "rb");
    ASSERT_NE(file, nullptr);
    // The stream wrote the eight bytes of "TAK data".
    EXPECT_EQ(platform::fileSize(file), 8);
    std::fclose(file);

    EXPECT_EQ(platform::openUtf8File(folder.u8string(), "rb"), nullptr) << "a folder is not a file";
    EXPECT_EQ(platform::openUtf8File((folder / "missing.wav").u8string(), "rb"), nullptr);
    EXPECT_EQ(platform::openUtf8File("", "rb"), nullptr);
    // A three-byte name with an embedded NUL must also fail to open.
    EXPECT_EQ(platform::openUtf8File(std::string("a\0b", 3), "rb"), nullptr);
    fs::remove_all(folder);
}

TEST(Utf8File, SeeksAndTellsPastFourGigabytesInASparseFile)
{
    const auto folder = makeTempFolder();
    const auto name = (folder / "sparse.bin").u8string();
    std::FILE* file = platform::openUtf8File(name, "wb");
    ASSERT_NE(file, nullptr);
    // 2^32 + 12 = 4294967308, an offset that does not fit in 32 bits; the seek alone writes no
    // data, so the file stays sparse.
    constexpr std::int64_t beyond4GiB = (std::int64_t { 1 } << 32) + 12;
    ASSERT_TRUE(platform::seekFile(file, beyond4GiB, SEEK_SET));
    EXPECT_EQ(platform::tellFile(file), beyond4GiB);
    std::fclose(file);
    fs::remove_all(folder);
}

TEST(FolderIdentity, IsTheSameForEveryPathToAFolderAndDiffersBetweenFolders)
{
    const auto folder = makeTempFolder();
    fs::create_directories(folder / u8"\u00e9t\u00e9" / "sub");
    fs::create_directories(folder / "other");
    std::ofstream(folder / "file.wav") << "x";

    platform::FolderIdentity direct, roundabout, other;
    ASSERT_TRUE(platform::folderIdentity((folder / u8"\u00e9t\u00e9").u8string(), direct));
    // Going down into sub and back up with .. must give the same identity as the direct path.
    ASSERT_TRUE(platform::folderIdentity((folder / u8"\u00e9t\u00e9" / "sub" / "..").u8string(), roundabout));
    ASSERT_TRUE(platform::folderIdentity((folder / "other").u8string(), other));
    EXPECT_EQ(direct, roundabout);
    EXPECT_FALSE(direct == other);
    // Different identities must also not be equivalent under operator<.
    EXPECT_TRUE(direct < other || other < direct);
#ifndef _WIN32
    platform::FolderIdentity linked;
    fs::create_directory_symlink(folder / "other", folder / "link");
    ASSERT_TRUE(platform::folderIdentity((folder / "link").u8string(), linked));
    EXPECT_EQ(linked, other);
#endif

    // Pre-filled values show that each failing call below leaves the output argument unchanged.
    platform::FolderIdentity untouched { 7, 9 };
    for (const fs::path& notAFolder : { folder / "file.wav", folder / "missing", fs::path() })
        EXPECT_FALSE(platform::folderIdentity(notAFolder.u8string(), untouched)) << notAFolder.u8string();
    EXPECT_FALSE(platform::folderIdentity(std::string("a\0b", 3), untouched));
    EXPECT_EQ(untouched, (platform::FolderIdentity { 7, 9 }));
    fs::remove_all(folder);
}

TEST(ModulePath, NamesAnExistingFile)
{
    const auto path = platform::modulePath();
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(fs::is_regular_file(fs::u8path(path)));
}

#ifdef _WIN32
// On Windows the limit is the C runtime's stream count from _getmaxstdio; the returned value must
// match it and be at least 2048 or the earlier value, whichever is larger.
TEST(OpenStreamLimit, RaisesTheRuntimesStreamLimitTo2048AndNeverLowers)
{
    const int before = _getmaxstdio();
    const long after = platform::raiseOpenStreamLimit();
    EXPECT_EQ(after, _getmaxstdio());
    EXPECT_GE(_getmaxstdio(), std::max(before, 2048));
}
#else
TEST(OpenStreamLimit, RaisesTo2048OrTheHardLimitAndNeverLowers)
{
    rlimit before {};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
    platform::raiseOpenStreamLimit();
    rlimit after {};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &after), 0);
    EXPECT_GE(after.rlim_cur, before.rlim_cur);
    // With an infinite hard limit the soft limit should reach 2048; otherwise it reaches at most
    // the hard limit, e.g. a hard limit of 1024 gives 1024.
    const rlim_t expected = before.rlim_max == RLIM_INFINITY ? rlim_t { 2048 } : std::min<rlim_t>(2048, before.rlim_max);
    EXPECT_GE(after.rlim_cur, std::min(expected, before.rlim_max));
}
#endif

TEST(Random, SameSeedGivesTheSameNonNegativeSequence)
{
    platform::seedRandomForTesting(42);
    std::int32_t first[16];
    for (auto& value : first) {
        value = platform::nextRandom();
        EXPECT_GE(value, 0);
    }
    platform::seedRandomForTesting(42);
    for (auto value : first)
        EXPECT_EQ(platform::nextRandom(), value);
    // Reseeding for testing afterwards still restarts the sequence, so the once-only seed cannot
    // override it.
    platform::seedRandomOnce(7); // already seeded: no effect
    platform::seedRandomForTesting(42);
    EXPECT_EQ(platform::nextRandom(), first[0]);
}

namespace {
double fixedClock() { return 1234.0; }
}

TEST(MillisecondClock, IsWholeMillisecondsAndCanBeReplacedInTests)
{
    const double a = platform::millisecondClock();
    const double b = platform::millisecondClock();
    EXPECT_EQ(a, std::floor(a));
    EXPECT_GE(b, a);
    platform::setMillisecondClockForTesting(&fixedClock);
    EXPECT_EQ(platform::millisecondClock(), 1234.0);
    // Passing null restores the real clock, which must not read earlier than the last real
    // reading.
    platform::setMillisecondClockForTesting(nullptr);
    EXPECT_GE(platform::millisecondClock(), b);
}
