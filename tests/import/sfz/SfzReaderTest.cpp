/*
 * Checks readSfz against SFZ text written into a fresh temporary folder for each test. The fixture
 * first writes s.wav, 100 frames of 16-bit mono with root key 64, which most regions name. read
 * writes text under a file name and reads it back. regionsOf gives the first instrument's regions,
 * or an empty list when none was read, and warned looks for a phrase inside any report warning.
 * Tests cover opcode mapping, header inheritance, defines and includes, sample paths, unsupported
 * opcodes, skipped regions, value checks, size bounds, non-UTF-8 names and shared decoded samples.
 */
#include "import/sfz/SfzReader.h"

#include "SampleFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace kovwin::importer;
using namespace kovwin::test;

namespace {

class SfzReaderTest : public ::testing::Test {
protected:
    // Every test starts with s.wav on disk, whose length (100 frames) and root key (64) come back
    // in later expectations such as end=5000 giving 100 and pitch_keycenter=sample giving 64.
    SfzReaderTest() { writeSmallWav(dir.file("s.wav"), 100, 64); }

    // The file name matters: the instrument takes its name from the file's stem, so piano.sfz
    // gives "piano".
    ReadResult read(const std::string& text, const std::string& name = "piano.sfz")
    {
        writeText(dir.file(name), text);
        return readSfz(dir.file(name));
    }

    const std::vector<Region>& regionsOf(const ReadResult& result)
    {
        // A function-local static lets the method return a reference even when no instrument was
        // read.
        static const std::vector<Region> none;
        return result.source.instruments.empty() ? none : result.source.instruments.front().regions;
    }

    // Matches a phrase anywhere in a warning, so cases can name a fragment rather than a whole
    // line.
    bool warned(const ReadResult& result, const std::string& words)
    {
        for (const auto& line : result.source.report.warnings) {
            if (line.find(words) != std::string::npos)
                return true;
        }
        return false;
    }

    TempDirectory dir;
};

// Each opcode the import maps, on one region of a file of its own.
struct OpcodeCase {
    const char* opcodes;
    std::function<void(const Region&)> check;
};

TEST_F(SfzReaderTest, EachMappedOpcodeSetsItsRegionField)
{
    // The expected values trace the reader's conversions. Note names count c4 as 60, so c3 is 48
    // and d#5 is 12*6+3 = 75. lovel=0 rises to 1, and transpose adds 100 cents a step (2*100-30 =
    // 170). pan, amp_veltrack and ampeg_sustain go from percent to fractions. Inclusive SFZ ends
    // become exclusive (end=89 gives 90, loop_end=79 gives 80), end=5000 is cut to s.wav's 100
    // frames, and an empty region keeps loop sampleDefault and end -1.
    const OpcodeCase cases[] = {
        { "lokey=c3 hikey=72", [](const Region& r) { EXPECT_EQ(r.keyLow, 48); EXPECT_EQ(r.keyHigh, 72); } },
        { "key=d#5", [](const Region& r) { EXPECT_EQ(r.keyLow, 75); EXPECT_EQ(r.keyHigh, 75); EXPECT_EQ(r.rootKey, 75); } },
        { "key=50 pitch_keycenter=52", [](const Region& r) { EXPECT_EQ(r.keyLow, 50); EXPECT_EQ(r.rootKey, 52); } },
        { "lovel=0 hivel=90", [](const Region& r) { EXPECT_EQ(r.velocityLow, 1); EXPECT_EQ(r.velocityHigh, 90); } },
        { "pitch_keycenter=sample", [](const Region& r) { EXPECT_EQ(r.rootKey, 64); } },
        { "tune=-30 transpose=2", [](const Region& r) { EXPECT_DOUBLE_EQ(r.tuneCents, 170.0); } },
        { "volume=-6.5 pan=-50 amp_veltrack=25", [](const Region& r) {
             EXPECT_DOUBLE_EQ(r.volumeDb, -6.5);
             EXPECT_DOUBLE_EQ(r.pan, -0.5);
             EXPECT_DOUBLE_EQ(r.velocityTrack, 0.25);
         } },
        { "offset=10 end=89", [](const Region& r) { EXPECT_EQ(r.offset, 10); EXPECT_EQ(r.end, 90); } },
        { "end=5000", [](const Region& r) { EXPECT_EQ(r.end, 100); } },
        { "loop_mode=loop_continuous loop_start=20 loop_end=79", [](const Region& r) {
             EXPECT_EQ(r.loop, RegionLoop::continuous);
             EXPECT_EQ(r.loopStart, 20);
             EXPECT_EQ(r.loopEnd, 80);
         } },
        { "loopmode=x loopstart=5 loopend=9", [](const Region& r) { EXPECT_EQ(r.loopStart, 5); EXPECT_EQ(r.loopEnd, 10); } },
        { "loop_mode=one_shot", [](const Region& r) { EXPECT_EQ(r.loop, RegionLoop::oneShot); } },
        { "loop_mode=loop_sustain", [](const Region& r) { EXPECT_EQ(r.loop, RegionLoop::sustain); } },
        { "loop_mode=no_loop", [](const Region& r) { EXPECT_EQ(r.loop, RegionLoop::none); } },
        { "", [](const Region& r) { EXPECT_EQ(r.loop, RegionLoop::sampleDefault); EXPECT_EQ(r.end, -1); } },
        { "trigger=release", [](const Region& r) { EXPECT_EQ(r.trigger, RegionTrigger::release); } },
        { "trigger=attack", [](const Region& r) { EXPECT_EQ(r.trigger, RegionTrigger::attack); } },
        { "group=3 off_by=4", [](const Region& r) { EXPECT_EQ(r.chokeGroup, 3); EXPECT_EQ(r.offBy, 4); } },
        { "seq_length=4 seq_position=3", [](const Region& r) { EXPECT_EQ(r.sequenceLength, 4); EXPECT_EQ(r.sequencePosition, 3); } },
        { "lorand=0.25 hirand=0.5", [](const Region& r) { EXPECT_EQ(r.randomLow, 0.25); EXPECT_EQ(r.randomHigh, 0.5); } },
        { "ampeg_delay=0.1 ampeg_attack=0.2 ampeg_hold=0.3 ampeg_decay=0.4 ampeg_sustain=50 ampeg_release=0.6",
            [](const Region& r) {
                EXPECT_DOUBLE_EQ(r.envelope.delay, 0.1);
                EXPECT_DOUBLE_EQ(r.envelope.attack, 0.2);
                EXPECT_DOUBLE_EQ(r.envelope.hold, 0.3);
                EXPECT_DOUBLE_EQ(r.envelope.decay, 0.4);
                EXPECT_DOUBLE_EQ(r.envelope.sustain, 0.5);
                EXPECT_DOUBLE_EQ(r.envelope.release, 0.6);
            } },
        { "sw_lokey=c1 sw_hikey=e1 sw_last=d1 sw_default=c1", [](const Region& r) {
             EXPECT_EQ(r.switchLow, 24);
             EXPECT_EQ(r.switchHigh, 28);
             EXPECT_EQ(r.switchLast, 26);
             EXPECT_EQ(r.switchDefault, 24);
         } },
        { "polyphony=6", [](const Region& r) { EXPECT_EQ(r.polyphony, 6); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opcodes);
        // Each case is a fresh file holding a single region that names s.wav, so nothing from
        // earlier cases mixes in.
        const ReadResult result = read(std::string("<region> sample=s.wav ") + c.opcodes);
        ASSERT_TRUE(result.ok) << result.reason;
        ASSERT_EQ(regionsOf(result).size(), 1u);
        // The sample path resolves to s.wav beside the SFZ file.
        EXPECT_EQ(std::filesystem::path(regionsOf(result)[0].sample.wavPath), std::filesystem::path(dir.file("s.wav")));
        c.check(regionsOf(result)[0]);
    }
}

TEST_F(SfzReaderTest, RegionsInheritThroughGlobalMasterAndGroupAndNewHeadersReset)
{
    const ReadResult result = read(R"(
<global> volume=-3 lokey=10 tune=5
<master> lokey=20 pan=10
<group> lokey=30 hikey=40
<region> sample=s.wav
<region> sample=s.wav lokey=35
<group> hikey=50
<region> sample=s.wav
<master>
<region> sample=s.wav
<global>
<region> sample=s.wav
)");
    ASSERT_TRUE(result.ok) << result.reason;
    const auto& r = regionsOf(result);
    ASSERT_EQ(r.size(), 5u);
    // lokey is set at all three levels, and the group's 30 wins over the master's 20 and the
    // global's 10. Volume -3 and tune 5 come from the global, and pan 10 from the master, read as
    // 0.1.
    EXPECT_EQ(r[0].keyLow, 30);
    EXPECT_EQ(r[0].keyHigh, 40);
    EXPECT_DOUBLE_EQ(r[0].volumeDb, -3.0);
    EXPECT_DOUBLE_EQ(r[0].pan, 0.1);
    EXPECT_DOUBLE_EQ(r[0].tuneCents, 5.0);
    // The region's own lokey=35 beats the group's 30.
    EXPECT_EQ(r[1].keyLow, 35);
    // A new group drops the old group's opcodes, keeps the master's.
    EXPECT_EQ(r[2].keyLow, 20);
    EXPECT_EQ(r[2].keyHigh, 50);
    // A new master drops the master's and the group's, keeps the global's.
    EXPECT_EQ(r[3].keyLow, 10);
    // keyHigh 127 and pan 0 are the defaults once the master and group opcodes are gone.
    EXPECT_EQ(r[3].keyHigh, 127);
    EXPECT_DOUBLE_EQ(r[3].pan, 0.0);
    EXPECT_DOUBLE_EQ(r[3].volumeDb, -3.0);
    // A new global drops everything.
    EXPECT_EQ(r[4].keyLow, 0);
    EXPECT_DOUBLE_EQ(r[4].volumeDb, 0.0);
}

TEST_F(SfzReaderTest, DefinesAndIncludesRelativeToTheIncludingFile)
{
    // parts/keys.sfz includes "more/region.sfz", which resolves to parts/more/region.sfz, so
    // include paths follow the including file and not the top file.
    std::filesystem::create_directories(dir.file("parts/more"));
    writeText(dir.file("parts/keys.sfz"), "#define $HIGH 72\n#include \"more/region.sfz\"\n");
    writeText(dir.file("parts/more/region.sfz"), "<region> sample=s.wav lokey=$LOW hikey=$HIGH $TAIL\n");
    // $PARTS is expanded inside the include path itself, and $TAIL expands to a whole opcode,
    // volume=-2.
    const ReadResult result = read("#define $LOW 60\n#define $LOWER 1\n#define $TAIL volume=-2\n<group> tune=$LOWER0\n"
                                   "#define $PARTS parts\n#include \"$PARTS/keys.sfz\"\n<region> sample=s.wav key=$HIGH\n");
    ASSERT_TRUE(result.ok) << result.reason;
    const auto& r = regionsOf(result);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].keyLow, 60);
    EXPECT_EQ(r[0].keyHigh, 72);
    EXPECT_DOUBLE_EQ(r[0].volumeDb, -2.0);
    // The longest defined name wins: $LOWER, then a literal 0.
    EXPECT_DOUBLE_EQ(r[0].tuneCents, 10.0);
    // A define made inside an include holds after it.
    EXPECT_EQ(r[1].keyLow, 72);
}

TEST_F(SfzReaderTest, IncludeCyclesAndDeepNestingAreReportedAndReadingGoesOn)
{
    // a includes b, and b includes a again through "./a.sfz" and then includes itself. Both are
    // caught, so only the key 1 and key 2 regions come from this pair.
    writeText(dir.file("a.sfz"), "<region> sample=s.wav key=1\n#include \"b.sfz\"\n");
    writeText(dir.file("b.sfz"), "<region> sample=s.wav key=2\n#include \"./a.sfz\"\n#include \"b.sfz\"\n");
    // deep0 to deep19 each include the next file. The depth limit stops the chain after deep15.
    for (int i = 0; i < 20; ++i)
        writeText(dir.file("deep" + std::to_string(i) + ".sfz"),
            "<region> sample=s.wav key=" + std::to_string(10 + i) + "\n#include \"deep" + std::to_string(i + 1) + ".sfz\"\n");
    // Reading goes on after each failed include: absent.sfz only warns, and key=99 is still read.
    const ReadResult result = read("#include \"a.sfz\"\n#include \"deep0.sfz\"\n#include \"absent.sfz\"\n<region> sample=s.wav key=99");
    ASSERT_TRUE(result.ok) << result.reason;
    EXPECT_TRUE(warned(result, "includes itself again"));
    EXPECT_TRUE(warned(result, "nested too deeply"));
    EXPECT_TRUE(warned(result, "absent.sfz\" cannot be opened"));
    std::vector<int> keys;
    for (const auto& r : regionsOf(result))
        keys.push_back(r.keyLow);
    // a, b, then deep0..deep15 (sixteen includes below the top file), then the last region.
    std::vector<int> expected { 1, 2 };
    for (int i = 0; i < 16; ++i)
        expected.push_back(10 + i);
    expected.push_back(99);
    EXPECT_EQ(keys, expected);
}

TEST_F(SfzReaderTest, DefaultPathCommentsSpacesAndBackslashesInSamplePaths)
{
    std::filesystem::create_directories(dir.file("My Samples/Soft Layer"));
    writeSmallWav(dir.file("My Samples/Soft Layer/piano C4 soft.wav"));
    // This text packs several cases together. default_path ends in a backslash followed by a line
    // comment, and a block comment spanning lines hides a region naming absent.wav. A sample name
    // with spaces runs up to the next opcode, with trailing spaces dropped, and "// key=10" is a
    // comment. Headers also touch their opcodes with no space between them.
    const ReadResult result = read("<control> default_path=My Samples\\ // the folder\n"
                                   "/* a comment <region> sample=absent.wav\n over lines */ <region>"
                                   "sample=Soft Layer\\piano C4 soft.wav   lokey=c4 // key=10\n"
                                   "<region>sample=Soft Layer/piano C4 soft.wav<region>sample=../s.wav hikey=5");
    ASSERT_TRUE(result.ok) << result.reason;
    const auto& r = regionsOf(result);
    ASSERT_EQ(r.size(), 3u);
    // The backslashes in both default_path and the sample name are read as folder separators.
    EXPECT_EQ(std::filesystem::path(r[0].sample.wavPath), std::filesystem::path(dir.file("My Samples/Soft Layer/piano C4 soft.wav")));
    EXPECT_EQ(r[0].keyLow, 60);
    EXPECT_EQ(r[0].keyHigh, 127);
    // The backslash and slash spellings name the same file.
    EXPECT_EQ(r[1].sample.wavPath, r[0].sample.wavPath);
    // ../s.wav climbs out of default_path to the test folder's s.wav.
    EXPECT_EQ(r[2].keyHigh, 5);
    // No warnings at all, so the commented-out absent.wav region was never read.
    EXPECT_TRUE(result.source.report.warnings.empty()) << result.source.report.warnings.front();
    EXPECT_EQ(result.source.instruments[0].name, "piano");
}

TEST_F(SfzReaderTest, OpcodesItCannotHoldAreCountedByName)
{
    // Unsupported items are counted where they are written, not once per region that inherits
    // them. cutoff counts 2 (the group's and the first region's), while the group's fil_type
    // counts 1 even though both regions inherit it.
    const ReadResult result = read("<control> set_cc1=64 <curve> v000=0 v127=1\n"
                                   "<group> cutoff=500 fil_type=lpf_2p <region> sample=s.wav cutoff=800 amplitude_oncc11=100\n"
                                   "<region> sample=s.wav trigger=legato loop_mode=bounce lokey=3\n"
                                   "<region> sample=*sine\n<effect> type=reverb");
    ASSERT_TRUE(result.ok) << result.reason;
    // Unsupported values are keyed with their value, such as trigger=legato, and headers with
    // their brackets.
    const std::map<std::string, int> expected {
        { "set_cc1", 1 }, { "<curve>", 1 }, { "cutoff", 2 }, { "fil_type", 1 }, { "amplitude_oncc11", 1 },
        { "trigger=legato", 1 }, { "loop_mode=bounce", 1 }, { "sample=*sine", 1 }, { "<effect>", 1 },
    };
    EXPECT_EQ(result.source.report.unsupported, expected);
    // sample=*sine yields no region, so two remain. The legato region is kept and falls back to an
    // attack trigger.
    ASSERT_EQ(regionsOf(result).size(), 2u);
    EXPECT_EQ(regionsOf(result)[1].keyLow, 3);
    EXPECT_EQ(regionsOf(result)[1].trigger, RegionTrigger::attack);
}

TEST_F(SfzReaderTest, RegionsThatCannotPlayAreSkippedWithAWarning)
{
    // Each bad region is followed by a good key=1 region, so a case passes only when the bad one
    // is dropped, the good one kept and the warning given. offset=100 equals s.wav's 100 frames,
    // so playback would start past the end. 4000000000 is beyond a 32-bit int.
    const struct {
        const char* region;
        const char* warning;
    } cases[] = {
        { "sample=absent.wav", "absent.wav cannot be opened" },
        { "lokey=10", "names no sample" },
        { "sample=s.wav lokey=70 hikey=60", "empty key or velocity range" },
        { "sample=s.wav lovel=100 hivel=20", "empty key or velocity range" },
        { "sample=s.wav lorand=0.5 hirand=0.5", "can never be chosen" },
        { "sample=s.wav seq_length=2 seq_position=3", "can never be chosen" },
        { "sample=s.wav offset=100", "starts past the end" },
        { "sample=s.wav offset=4000000000", "starts past the end" },
        { "sample=s.wav offset=50 end=20", "ends before it starts" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.region);
        const ReadResult result = read(std::string("<region> ") + c.region + "\n<region> sample=s.wav key=1");
        ASSERT_TRUE(result.ok) << result.reason;
        ASSERT_EQ(regionsOf(result).size(), 1u);
        EXPECT_EQ(regionsOf(result)[0].keyLow, 1);
        EXPECT_TRUE(warned(result, c.warning));
    }
    // A file whose only region is skipped fails as a whole, with ok false and a reason.
    const ReadResult nothing = read("<region> sample=absent.wav");
    EXPECT_FALSE(nothing.ok);
    EXPECT_NE(nothing.reason.find("no region that can be played"), std::string::npos);
}

TEST_F(SfzReaderTest, BadNumbersAreRefusedOrClampedWithAReportLine)
{
    // The cases show both outcomes. A refused value keeps its default: lokey=200 stays 0,
    // offset=-5 stays 0 and seq_length=100000 stays 1. A clamped value goes to its bound:
    // volume=500 becomes 24 dB and ampeg_release becomes 100 s. volume=1e400 exceeds a double's
    // range and is refused, and a loop whose start follows its end is dropped, leaving both ends
    // at -1.
    const struct {
        const char* opcodes;
        const char* warning;
        std::function<void(const Region&)> check;
    } cases[] = {
        { "lokey=200", "lokey=200 is not a valid value", [](const Region& r) { EXPECT_EQ(r.keyLow, 0); } },
        { "hivel=x lovel=-3", "hivel=x is not a valid value", [](const Region& r) {
             EXPECT_EQ(r.velocityHigh, 127);
             EXPECT_EQ(r.velocityLow, 1);
         } },
        { "volume=1e400", "volume=1e400 is not a valid", [](const Region& r) { EXPECT_EQ(r.volumeDb, 0.0); } },
        { "volume=500", "volume=500 is out of range", [](const Region& r) { EXPECT_EQ(r.volumeDb, 24.0); } },
        { "ampeg_release=99999999999", "out of range", [](const Region& r) { EXPECT_EQ(r.envelope.release, 100.0); } },
        { "seq_length=100000", "not a valid value", [](const Region& r) { EXPECT_EQ(r.sequenceLength, 1); } },
        { "offset=-5", "not a valid value", [](const Region& r) { EXPECT_EQ(r.offset, 0); } },
        { "polyphony=0", "not a valid value", [](const Region& r) { EXPECT_EQ(r.polyphony, 0); } },
        { "loop_start=90 loop_end=10", "loop is empty", [](const Region& r) {
             EXPECT_EQ(r.loopStart, -1);
             EXPECT_EQ(r.loopEnd, -1);
         } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opcodes);
        const ReadResult result = read(std::string("<region> sample=s.wav ") + c.opcodes);
        ASSERT_TRUE(result.ok) << result.reason;
        ASSERT_EQ(regionsOf(result).size(), 1u);
        EXPECT_TRUE(warned(result, c.warning));
        c.check(regionsOf(result)[0]);
    }
}

TEST_F(SfzReaderTest, OversizedTextIsRefusedWithItsReason)
{
    const std::string big = dir.file("big.sfz");
    writeText(big, "<region> sample=s.wav\n");
    // The file is padded to one byte past 16 MiB (16777217 bytes), so its size alone causes the
    // refusal.
    std::filesystem::resize_file(big, 16 * 1024 * 1024 + 1);
    const ReadResult tooLarge = readSfz(big);
    EXPECT_FALSE(tooLarge.ok);
    EXPECT_NE(tooLarge.reason.find("larger than 16 MiB"), std::string::npos) << tooLarge.reason;

    // A define that multiplies the text past every bound.
    std::string bomb = "#define $X " + std::string(1 << 20, 'x') + "\n";
    for (int i = 0; i < 80; ++i)
        bomb += "<region> sample=s.wav tune=$X\n";
    const ReadResult expanded = read(bomb);
    EXPECT_FALSE(expanded.ok);
    EXPECT_NE(expanded.reason.find("grows too large"), std::string::npos) << expanded.reason;

    const ReadResult missing = readSfz(dir.file("absent.sfz"));
    EXPECT_FALSE(missing.ok);
    // The reason names the file by its stem, without folder or extension.
    EXPECT_EQ(missing.reason, "absent cannot be opened");
}

TEST_F(SfzReaderTest, RegionCountIsBounded)
{
    std::string text;
    // 65546 regions are written; the first 65536 are kept and the rest are reported in a warning.
    for (int i = 0; i < 65536 + 10; ++i)
        text += "<region>sample=s.wav\n";
    const ReadResult result = read(text);
    ASSERT_TRUE(result.ok) << result.reason;
    EXPECT_EQ(regionsOf(result).size(), 65536u);
    EXPECT_TRUE(warned(result, "more than 65536 regions"));
}

#ifndef _WIN32
TEST_F(SfzReaderTest, NamesThatAreNotUtf8AreUsedAsBytesWithAWarning)
{
    // The byte 0xe9 on its own is not valid UTF-8. The file is still found by its raw bytes, while
    // the report and the instrument name show '?' in its place.
    const std::string latin1Sample = std::string("caf\xe9") + ".wav";
    writeSmallWav(dir.file(latin1Sample));
    const ReadResult result = read("<region> sample=" + latin1Sample, std::string("pi\xe0no.sfz"));
    ASSERT_TRUE(result.ok) << result.reason;
    ASSERT_EQ(regionsOf(result).size(), 1u);
    EXPECT_EQ(regionsOf(result)[0].sample.wavPath, dir.file(latin1Sample));
    EXPECT_EQ(result.source.instruments[0].name, "pi?no");
    EXPECT_TRUE(warned(result, "caf?.wav has a name that is not UTF-8"));
    EXPECT_TRUE(warned(result, "not UTF-8; its instrument is named pi?no"));
}
#endif

TEST_F(SfzReaderTest, DecodedSamplesAreSharedByTheRegionsThatNameThem)
{
    // A 300-frame 16-bit AIFF whose root key 48 goes into the file as MidiUnityNote.
    SampleFixture fixture;
    fixture.format = FixtureFormat::aiff;
    fixture.samples = rampSamples(300, 1, 16);
    fixture.rootKey = 48;
    writeSampleFixture(dir.file("tone.aif"), fixture);
    // Two regions name tone.aif and one names s.wav. Only the AIFF gets a decoded entry, shared by
    // both of its regions as index 0, which takes the name "tone" and original key 48 from the
    // file.
    const ReadResult result = read("<region> sample=tone.aif pitch_keycenter=sample end=199\n<region> sample=tone.aif key=70\n"
                                   "<region> sample=s.wav");
    ASSERT_TRUE(result.ok) << result.reason;
    const auto& r = regionsOf(result);
    ASSERT_EQ(r.size(), 3u);
    ASSERT_EQ(result.source.samples.size(), 1u);
    EXPECT_EQ(result.source.samples[0].name, "tone");
    EXPECT_EQ(result.source.samples[0].originalKey, 48);
    EXPECT_EQ(r[0].sample.decoded, 0);
    EXPECT_EQ(r[1].sample.decoded, 0);
    EXPECT_EQ(r[0].rootKey, 48);
    // end=199 is inclusive, so the exclusive end is 200, inside the 300 frames.
    EXPECT_EQ(r[0].end, 200);
    EXPECT_FALSE(r[2].sample.isDecoded());
}

} // namespace
