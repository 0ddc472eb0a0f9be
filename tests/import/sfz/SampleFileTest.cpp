/*
 * Checks that sample files open and decode correctly. A parameterised test writes each format's
 * fixture, a ramp or a sine with an optional loop and root key, and opens it. It then expects
 * either that the engine keeps the file as it is, or that the decoded source reads back the
 * written values scaled to their kept width. The other tests expect refusal with a reason for
 * reads outside the frames, for a file rewritten after opening, for unusable files and for codecs
 * absent from the build.
 */
#include "import/audio/SampleFile.h"

#include "import/audio/DecodedFrameSource.h"

#include "SampleFixtures.h"
#include "support/WavWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <filesystem>

using namespace kovwin::importer;
using namespace kovwin::test;

namespace {

// One format to round-trip. The gap between bitsPerSample and keptBits sets the left shift
// expected in the decoded values.
struct DecodeCase {
    const char* name;
    FixtureFormat format;
    const char* extension;
    int channels;
    int bitsPerSample;     // of the values written
    int keptBits;          // the width the decoded sample keeps
    bool exact;            // lossless: the values come back as written
    bool stays;            // the engine reads it as it is
};

// Only stereo 16-bit WAV is expected to stay as it is. Float WAV is written at 16 bits but kept at
// 24, so its values should come back shifted up by 8 bits.
const DecodeCase kDecodeCases[] = {
    { "wav16", FixtureFormat::wav, "wav", 2, 16, 16, true, true },
    { "floatWav", FixtureFormat::floatWav, "wav", 1, 16, 24, true, false },
    { "aiff16", FixtureFormat::aiff, "aif", 2, 16, 16, true, false },
    { "aiff24", FixtureFormat::aiff, "aiff", 1, 24, 24, true, false },
    { "flac24", FixtureFormat::flac, "flac", 2, 24, 24, true, false },
    { "flac16", FixtureFormat::flac, "flac", 1, 16, 16, true, false },
    { "ogg", FixtureFormat::oggVorbis, "ogg", 2, 16, 16, false, false },
};

class SampleDecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(SampleDecodeTest, ReadsBackWhatWasWrittenWithItsLoopAndRootKey)
{
    const DecodeCase& c = GetParam();
    TempDirectory dir;
    const std::string path = dir.file(std::string("sample.") + c.extension);
    constexpr std::int64_t kFrames = 5000;
    SampleFixture fixture;
    fixture.format = c.format;
    fixture.channels = c.channels;
    fixture.bitsPerSample = c.bitsPerSample;
    // A ramp (every value distinct) for the lossless formats, a slow sine for the lossy one.
    fixture.samples = rampSamples(kFrames, c.channels, c.bitsPerSample);
    // The sine uses the frame index i / channels, and adds one radian to odd-indexed values so
    // that the two channels of a stereo frame differ.
    if (!c.exact) {
        for (std::size_t i = 0; i < fixture.samples.size(); ++i)
            fixture.samples[i] = static_cast<std::int32_t>(
                16000 * std::sin(2.0 * 3.14159265358979 * 441.0 * static_cast<double>(i / c.channels) / 44100.0 + i % 2));
    }
    fixture.rootKey = 57;
    // FLAC and Ogg fixtures get no loop, so the loop and root-key checks cover only WAV and AIFF.
    const bool loops = c.format != FixtureFormat::flac && c.format != FixtureFormat::oggVorbis;
    if (loops) {
        fixture.loopStart = 1000;
        fixture.loopEnd = 3000;
    }
    // A writer that returns false means this build lacks the codec, so the test skips rather than
    // fails.
    if (!writeSampleFixture(path, fixture))
        GTEST_SKIP() << "this build has no " << c.name << " codec";

    const OpenedSample opened = openSampleFile(path);
    ASSERT_TRUE(opened.ok) << opened.reason;
    EXPECT_EQ(opened.stays(), c.stays);
    EXPECT_EQ(opened.frames, kFrames);
    if (loops) {
        EXPECT_TRUE(opened.hasRootKey);
        EXPECT_EQ(opened.rootKey, 57);
    }
    // A file that stays is used through its path and has no decoded data to compare.
    if (c.stays) {
        EXPECT_EQ(opened.wavPath, path);
        return;
    }
    const DecodedSample& decoded = opened.decoded;
    EXPECT_EQ(decoded.channels, c.channels);
    EXPECT_EQ(decoded.bitsPerSample, c.keptBits);
    EXPECT_EQ(decoded.frames, kFrames);
    EXPECT_EQ(decoded.sampleRate, 44100.0);
    EXPECT_EQ(decoded.hasLoop, loops);
    if (loops) {
        EXPECT_EQ(decoded.loopStart, 1000);
        EXPECT_EQ(decoded.loopEnd, 3000);
    }
    // Read in two uneven pieces, the second ending at the last frame.
    std::vector<std::int32_t> values(static_cast<std::size_t>(kFrames * c.channels));
    // Reading 1234 frames and then 3766 tests a read from a nonzero start, and a final read that
    // ends exactly at frame 5000.
    ASSERT_TRUE(decoded.source->read(0, 1234, values.data()));
    ASSERT_TRUE(decoded.source->read(1234, kFrames - 1234, values.data() + 1234 * c.channels));
    // For floatWav the shift is 8, so a written 100 is expected back as 25600.
    const int shift = c.keptBits - c.bitsPerSample;
    double worst = 0.0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double expected = static_cast<double>(fixture.samples[i]) * (1 << shift);
        worst = std::max(worst, std::abs(values[i] - expected));
    }
    // Vorbis is lossy: within a few percent of full scale over a slow sine.
    EXPECT_LE(worst, c.exact ? 0.0 : 0.05 * 32768) << c.name;
    // Again from the start after the file was closed at its last frame.
    std::vector<std::int32_t> again(static_cast<std::size_t>(10 * c.channels));
    // The first read after one that ended at the last frame must start over from the beginning and
    // match the first 10 frames read.
    ASSERT_TRUE(decoded.source->read(0, 10, again.data()));
    EXPECT_TRUE(std::equal(again.begin(), again.end(), values.begin()));
}

INSTANTIATE_TEST_SUITE_P(Formats, SampleDecodeTest, ::testing::ValuesIn(kDecodeCases),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Writes a mono 16-bit AIFF ramp of the given length.
void writeAiff(const std::string& path, std::int64_t frames)
{
    SampleFixture fixture;
    fixture.format = FixtureFormat::aiff;
    fixture.samples = rampSamples(frames, 1, 16);
    writeSampleFixture(path, fixture);
}

TEST(SampleDecode, ReadsOutsideTheSampleAreRefused)
{
    TempDirectory dir;
    writeAiff(dir.file("a.aif"), 100);
    const OpenedSample opened = openSampleFile(dir.file("a.aif"));
    ASSERT_TRUE(opened.ok) << opened.reason;
    std::vector<std::int32_t> out(200);
    // For 100 frames: a negative start, a range past the end (95 + 10) and a negative count are
    // refused, while a zero-length read at frame 100 is accepted.
    EXPECT_FALSE(opened.decoded.source->read(-1, 10, out.data()));
    EXPECT_FALSE(opened.decoded.source->read(95, 10, out.data()));
    EXPECT_FALSE(opened.decoded.source->read(0, -1, out.data()));
    EXPECT_TRUE(opened.decoded.source->read(100, 0, out.data()));
}

TEST(SampleDecode, AFileChangedAfterItsHeaderWasReadIsRefused)
{
    TempDirectory dir;
    writeAiff(dir.file("a.aif"), 100);
    const OpenedSample opened = openSampleFile(dir.file("a.aif"));
    ASSERT_TRUE(opened.ok) << opened.reason;
    // The file is overwritten with 50 frames after opening, so a read of all 100 frames opened
    // earlier must fail.
    writeAiff(dir.file("a.aif"), 50);
    std::vector<std::int32_t> out(100);
    EXPECT_FALSE(opened.decoded.source->read(0, 100, out.data()));
}

// Files that cannot become a sample: each is refused with a reason.
struct BadSampleCase {
    const char* name;
    std::function<void(const std::string&)> write;
};

TEST(SampleDecode, UnusableFilesAreRefusedWithAReason)
{
    // Every case writes to a path named bad.aif, so the extension says nothing about the content,
    // and "missing" writes no file at all.
    const BadSampleCase cases[] = {
        { "missing", [](const std::string&) {} },
        { "noise", [](const std::string& path) { writeText(path, std::string(1000, 'x')); } },
        { "empty", [](const std::string& path) { writeText(path, ""); } },
        { "threeChannels", [](const std::string& path) {
             SampleFixture fixture;
             fixture.format = FixtureFormat::aiff;
             fixture.channels = 3;
             fixture.samples = rampSamples(100, 3, 16);
             writeSampleFixture(path, fixture);
         } },
        { "truncatedAiff", [](const std::string& path) {
             writeAiff(path, 10000);
             // Cuts the 20000 bytes of frame data to a 2000-byte file, so the header claims more
             // data than the file holds.
             std::filesystem::resize_file(path, 2000);
         } },
        { "floatWavWithoutData", [](const std::string& path) {
             WavFormat format;
             // Declares 32-bit IEEE float samples and pairs them with an empty data chunk.
             format.formatTag = 3;
             format.bitsPerSample = 32;
             writeBytes(path, RiffBuilder().chunk("fmt ", formatChunkBody(format))
                 .chunk("data", {}).build());
         } },
    };
    // Each case gets its own temporary directory, so the "missing" case really has no file.
    for (const auto& c : cases) {
        TempDirectory dir;
        const std::string path = dir.file("bad.aif");
        c.write(path);
        const OpenedSample opened = openSampleFile(path);
        EXPECT_FALSE(opened.ok) << c.name;
        EXPECT_FALSE(opened.reason.empty()) << c.name;
    }
}

} // namespace

namespace {

// The Windows build has no FLAC or Ogg Vorbis codec: such a sample is
// refused with that reason rather than as a broken file.
TEST(SampleDecode, ACodecMissingFromTheBuildIsNamedAsTheReason)
{
    const struct {
        const char* name;
        DecodedFormat format;
    } cases[] = { { "x.flac", DecodedFormat::flac }, { "x.ogg", DecodedFormat::oggVorbis } };
    for (const auto& c : cases) {
        TempDirectory dir;
        writeText(dir.file(c.name), std::string(200, 'x'));
        const OpenedSample opened = openSampleFile(dir.file(c.name));
        EXPECT_FALSE(opened.ok);
        // The expected reason depends on the build. If makeAudioFormat returns null, the reason
        // must say the build cannot decode the format; otherwise the 200 bytes of text are refused
        // as a broken file without that phrase.
        const bool built = makeAudioFormat(c.format) != nullptr;
        EXPECT_EQ(opened.reason.find("this build cannot decode") != std::string::npos, !built) << opened.reason;
    }
}

} // namespace
