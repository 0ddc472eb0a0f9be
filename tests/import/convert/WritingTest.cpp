// What the converter writes, and where: decoded samples once each, in
// pieces; WAV samples left in place; safe names; nothing half-written.
#include "ConvertFixtures.h"
#include "engine/files/MWaveFile.h"
#include "import/convert/ConvertSource.h"
#include "import/convert/SafeName.h"
#include "support/TempDirectory.h"
#include "tools/instrument-writer/Tones.h"
#include "tools/instrument-writer/WavFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using kovwin::importer::ImportedInstrument;
using kovwin::importer::ImportOptions;
using kovwin::importer::ImportSource;
using kovwin::test::folderEntries;
using kovwin::test::patternSample;
using kovwin::test::taggedRegion;

// Each listed index s gives a region tagged s that plays decoded sample s.
ImportedInstrument preset(const std::string& name, int bank, int program, std::vector<int> samples)
{
    ImportedInstrument i;
    i.name = name;
    i.bank = bank;
    i.program = program;
    for (int s : samples)
        i.regions.push_back(taggedRegion(s, s));
    return i;
}

ImportOptions into(const std::string& folder)
{
    ImportOptions options;
    options.outFolder = folder;
    return options;
}

TEST(ConvertWriting, DecodedSamplesAreWrittenOnceInPiecesAndOnlyWhenPlayed)
{
    ImportSource source;
    source.name = "Bank";
    // Long enough to need several pieces; stereo 24-bit with a loop.
    source.samples.push_back(patternSample("shared", 70000, 2, 24, 1000, 60000));
    source.samples.push_back(patternSample("unused", 500));
    source.samples.push_back(patternSample("own", 300));
    // Both presets play sample 0, only Bells plays sample 2, and nothing plays sample 1.
    source.instruments.push_back(preset("Marimba", 0, 12, { 0 }));
    source.instruments.push_back(preset("Bells", 8, 14, { 0, 2 }));

    kovwin::test::TempDirectory out;
    const auto result = kovwin::importer::convertSource(source, out.file("Bank.sf2"), into(out.path()));
    ASSERT_TRUE(result.ok) << result.reason;
    const std::string folder = out.file("Bank");
    EXPECT_EQ(result.folder, folder);
    // Instrument files are named by zero-padded bank, program and name; samples go into a Samples
    // subfolder.
    EXPECT_EQ(folderEntries(folder), (std::vector<std::string> { "000-012 Marimba.tak", "008-014 Bells.tak", "Samples" }));
    const auto samples = folderEntries(folder + "/Samples");
    // Samples keep their source index in five digits; the unplayed sample 1 is not written and the
    // shared one appears once.
    ASSERT_EQ(samples, (std::vector<std::string> { "00000 shared.wav", "00002 own.wav" }));
    std::uint64_t total = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            total += entry.file_size();
    // bytesWritten must equal the size of every file the import left behind.
    EXPECT_EQ(result.bytesWritten, total);

    const auto& shared = static_cast<const kovwin::test::PatternFrames&>(*source.samples[0].source);
    // 70000 frames read in pieces of at most 16384 frames, so the whole sample never sits in one
    // buffer.
    EXPECT_LE(shared.largestRead(), 16384);

    // The engine's own reader sees the frames, the loop and the width.
    MWaveFile wave;
    ASSERT_TRUE(wave.open(folder + "/Samples/" + samples[0], nullptr, 0));
    EXPECT_EQ(wave.frames(), 70000);
    EXPECT_EQ(wave.channels(), 2);
    EXPECT_TRUE(wave.hasLoop());
    EXPECT_EQ(wave.loopStart(), 1000);
    EXPECT_EQ(wave.loopEnd(), 60000);
    std::vector<float> frames(70000 * 2);
    ASSERT_EQ(wave.readFloat(frames.data(), 70000), 70000);
    for (std::int64_t f : { 0, 16383, 16384, 69999 })
        for (int c = 0; c < 2; ++c)
            EXPECT_NEAR(frames[static_cast<std::size_t>(f * 2 + c)], shared.value(f, c) / 8388608.0, 1e-6) << f;

    // Both presets play the one written sample; the wide one keeps its width.
    for (const auto& path : result.instruments) {
        const auto engine = kovwin::test::loadInstrument(path);
        ASSERT_NE(engine, nullptr) << path;
        EXPECT_EQ(engine->groupAt(0)->zones[0]->settings.loopEnd, 60000u);
        // The 24-bit sample keeps its width, so neither instrument is marked as using 16-bit
        // samples.
        EXPECT_EQ(engine->settings().sixteenBitSamples, 0);
    }
}

TEST(ConvertWriting, WavSamplesStayWhereTheyAre)
{
    kovwin::test::TempDirectory root;
    const std::string outFolder = root.file("Instruments");
    fs::create_directories(fs::u8path(outFolder) / "Other");
    const std::string outside = root.file("outside.wav");
    const std::string underOut = outFolder + "/Other/under.wav";
    for (const auto& path : { outside, underOut })
        ASSERT_TRUE(kovwin::writer::writeWav(path, kovwin::writer::makeRamp(400, 1)));

    ImportSource source;
    source.name = "Kit";
    ImportedInstrument kit;
    kit.name = "Kit";
    for (const auto& path : { outside, underOut }) {
        // Decoded index -1 makes the region play the WAV file named in wavPath.
        auto region = taggedRegion(1, -1);
        region.sample.wavPath = path;
        kit.regions.push_back(region);
    }
    source.instruments.push_back(kit);

    const auto result = kovwin::importer::convertSource(source, root.file("Kit.sfz"), into(outFolder));
    ASSERT_TRUE(result.ok) << result.reason;
    EXPECT_EQ(folderEntries(result.folder), (std::vector<std::string> { "Kit.tak" }));
    const std::string stored = kovwin::test::fileText(result.instruments[0]);
    // Paths are stored with a terminating zero byte; a file outside the output folder keeps its
    // normalized absolute path.
    EXPECT_NE(stored.find(fs::u8path(outside).lexically_normal().u8string() + '\0'), std::string::npos);
    // A file under the output folder is stored relative to the instrument's folder
    // Instruments/Kit.
    EXPECT_NE(stored.find(std::string("../Other/under.wav") + '\0'), std::string::npos);
    const auto engine = kovwin::test::loadInstrument(result.instruments[0]);
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->groupAt(0)->zones.size(), 2u);
}

TEST(ConvertWriting, ASampleInsideTheFolderToBeReplacedIsRefused)
{
    kovwin::test::TempDirectory out;
    const std::string earlier = out.file("Kit");
    fs::create_directories(fs::u8path(earlier));
    const std::string wav = earlier + "/hit.wav";
    ASSERT_TRUE(kovwin::writer::writeWav(wav, kovwin::writer::makeRamp(400, 1)));

    ImportSource source;
    source.name = "Kit";
    ImportedInstrument kit;
    kit.name = "Kit";
    auto region = taggedRegion(1, -1);
    region.sample.wavPath = wav;
    kit.regions.push_back(region);
    source.instruments.push_back(kit);

    // The source is named Kit, so the import would replace out/Kit, which holds the sample itself;
    // the result must fail, name the file and leave the folder as it was.
    const auto result = kovwin::importer::convertSource(source, out.file("elsewhere/Kit.sfz"), into(out.path()));
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.reason.find("hit.wav"), std::string::npos);
    EXPECT_EQ(folderEntries(earlier), (std::vector<std::string> { "hit.wav" }));
}

struct NameCase {
    std::string name;
    std::string expected;
};

// PrintToString escapes control and zero bytes in a name.
void PrintTo(const NameCase& c, std::ostream* os)
{
    *os << testing::PrintToString(c.name);
}

class SafeNames : public testing::TestWithParam<NameCase> {};

TEST_P(SafeNames, NameOneFileInsideItsFolderOnEverySystem)
{
    EXPECT_EQ(kovwin::importer::safeFileName(GetParam().name, "Fallback"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Names, SafeNames,
    testing::Values(NameCase { "Grand Piano", "Grand Piano" },
        NameCase { "../../etc/passwd", "_._.._etc_passwd" },
        NameCase { "..", "Fallback" },
        NameCase { ".hidden", "_hidden" },
        NameCase { "a\\b:c*d?e\"f<g>h|i", "a_b_c_d_e_f_g_h_i" },
        NameCase { std::string("tab\there\x01\x7f\0", 11), "tab_here___" },
        NameCase { "CON", "_CON" },
        NameCase { "lpt1.txt", "_lpt1.txt" },
        NameCase { "COM10", "COM10" },
        NameCase { "trailing. . ", "trailing" },
        NameCase { "bad \xff\xfe utf8 \xc3", "bad __ utf8 _" },
        NameCase { "caf\xc3\xa9 \xe2\x99\xab", "caf\xc3\xa9 \xe2\x99\xab" },
        NameCase { "", "Fallback" },
        NameCase { " . ", "Fallback" }));

TEST(SafeNames, AreBoundedWithoutCuttingACharacter)
{
    std::string longName;
    // 200 two-byte characters make 400 bytes; an even result length shows that no character was
    // cut in half.
    for (int i = 0; i < 200; ++i)
        longName += "\xc3\xa9";
    const std::string safe = kovwin::importer::safeFileName(longName, "x");
    EXPECT_LE(safe.size(), kovwin::importer::kMaxNameBytes);
    EXPECT_EQ(safe.size() % 2, 0u);
}

TEST(ConvertWriting, HostileNamesWriteOnlyInsideTheOutputFolder)
{
    kovwin::test::TempDirectory root;
    const std::string outFolder = root.file("out");
    ImportSource source;
    source.name = "../..";
    // Every name is hostile: path climbs in the source, sample and preset names and a zero byte
    // inside a preset name.
    source.samples.push_back(patternSample("../../../escape", 100));
    source.instruments.push_back(preset("../../x/../evil", 0, 1, { 0 }));
    source.instruments.push_back(preset(std::string("nul\0byte", 8), 0, 2, { 0 }));

    const auto result = kovwin::importer::convertSource(source, root.file("x.sf2"), into(outFolder));
    ASSERT_TRUE(result.ok) << result.reason;
    // Nothing may appear next to the output folder, the import folder must be a direct child of it
    // and each instrument a direct child of that.
    EXPECT_EQ(folderEntries(root.path()), (std::vector<std::string> { "out" }));
    EXPECT_EQ(fs::u8path(result.folder).parent_path(), fs::u8path(outFolder));
    for (const auto& path : result.instruments) {
        EXPECT_EQ(fs::u8path(path).parent_path(), fs::u8path(result.folder));
        EXPECT_NE(kovwin::test::loadInstrument(path), nullptr);
        // The plug-in lists no instrument file without an author.
        std::string name, author;
        MInstrument::readHeader(path, name, author);
        // The source name is kept as the author, unchanged, since the header is data and not a
        // path.
        EXPECT_EQ(author, "../..");
    }
}

// An earlier import of the same source, marked so that a test sees whether it was touched.
std::string earlierImport(const std::string& outFolder)
{
    // The folder is named after the source Bank, so it is the one a new import replaces;
    // earlier.tak holds text, not an instrument.
    const std::string folder = outFolder + "/Bank";
    fs::create_directories(fs::u8path(folder));
    std::ofstream(folder + "/earlier.tak") << "earlier";
    return folder;
}

ImportSource bank(bool failing)
{
    ImportSource source;
    source.name = "Bank";
    // 50000 mono 16-bit frames; with failing set every read of the sample fails.
    source.samples.push_back(patternSample("tone", 50000, 1, 16, 0, 0, failing));
    source.instruments.push_back(preset("Tone", 0, 0, { 0 }));
    return source;
}

TEST(ConvertStaging, AFailedWriteLeavesTheEarlierImportAsItWas)
{
    kovwin::test::TempDirectory out;
    const std::string earlier = earlierImport(out.path());
    const auto result = kovwin::importer::convertSource(bank(true), out.file("Bank.sf2"), into(out.path()));
    EXPECT_FALSE(result.ok);
    // The reason names the sample that could not be read, and no staging folder is left beside
    // Bank.
    EXPECT_NE(result.reason.find("tone"), std::string::npos) << result.reason;
    EXPECT_EQ(folderEntries(out.path()), (std::vector<std::string> { "Bank" }));
    EXPECT_EQ(folderEntries(earlier), (std::vector<std::string> { "earlier.tak" }));
}

TEST(ConvertStaging, AnAbandonedImportLeavesNothing)
{
    kovwin::test::TempDirectory out;
    std::atomic<bool> abandon { false };
    ImportOptions options = into(out.path());
    options.abandon = &abandon;
    // The first progress report past 10% sets the flag the converter checks.
    options.progress = [&](double fraction) {
        if (fraction > 0.1)
            abandon = true;
    };
    const auto result = kovwin::importer::convertSource(bank(false), out.file("Bank.sf2"), options);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.instruments.empty());
    // An abandoned import leaves the output folder empty, not even a partial Bank.
    EXPECT_TRUE(folderEntries(out.path()).empty());
}

TEST(ConvertStaging, ACompleteImportReplacesTheEarlierOne)
{
    kovwin::test::TempDirectory out;
    const std::string earlier = earlierImport(out.path());
    std::vector<double> progress;
    ImportOptions options = into(out.path());
    options.progress = [&](double fraction) { progress.push_back(fraction); };
    const auto result = kovwin::importer::convertSource(bank(false), out.file("Bank.sf2"), options);
    ASSERT_TRUE(result.ok) << result.reason;
    EXPECT_EQ(folderEntries(out.path()), (std::vector<std::string> { "Bank" }));
    // earlier.tak is gone: the new import replaces the whole folder instead of merging into it.
    EXPECT_EQ(folderEntries(earlier), (std::vector<std::string> { "000-000 Tone.tak", "Samples" }));
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    // Progress never goes back and ends at exactly 1.0.
    EXPECT_EQ(progress.back(), 1.0);
}

TEST(ConvertStaging, NoInstrumentFileIsListedBeforeTheImportIsComplete)
{
    kovwin::test::TempDirectory out;
    ImportSource source = bank(false);
    source.instruments.push_back(preset("Again", 0, 1, { 0 }));
    int listedEarly = 0;
    ImportOptions options = into(out.path());
    options.progress = [&](double fraction) {
        // The plug-in's library lists every "*.tak" below its folder, hidden folders too.
        for (const auto& entry : fs::recursive_directory_iterator(fs::u8path(out.path())))
            listedEarly += fraction < 1.0 && entry.path().extension() == ".tak";
    };
    const auto result = kovwin::importer::convertSource(source, out.file("Bank.sf2"), options);
    ASSERT_TRUE(result.ok) << result.reason;
    EXPECT_EQ(listedEarly, 0);
    EXPECT_EQ(result.instruments.size(), 2u);
}

TEST(ConvertStaging, ASourceInsideTheFolderToBeReplacedIsRefused)
{
    kovwin::test::TempDirectory out;
    const std::string earlier = earlierImport(out.path());
    // The source file lies inside the folder the import would replace, so the import is refused
    // and the folder keeps its one file.
    const auto result = kovwin::importer::convertSource(bank(false), earlier + "/Bank.sf2", into(out.path()));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(folderEntries(earlier), (std::vector<std::string> { "earlier.tak" }));
}

} // namespace
