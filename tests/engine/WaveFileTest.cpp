/*
 * Tests the MWaveFile reader on WAV files written to a temporary folder, from WavContent through
 * wavBytes or chunk by chunk through RiffBuilder. The checks cover sample conversion to int16 and
 * float at 8, 16, 24 and 32 bits, reading the sample chunk's unity note and first loop, chunk
 * padding, a zero block align, and bounding reads by the data chunk. They also cover close and
 * reopen, and paths that cannot be opened. Each test opens a reader, optionally seeks, and
 * compares readInt16 or readFloat output and return counts against values worked out
 * independently.
 */
#include "engine/files/MWaveFile.h"

#include "support/TempDirectory.h"
#include "support/WavWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

using kovwin::test::Bytes;
using kovwin::test::RiffBuilder;
using kovwin::test::TempDirectory;
using kovwin::test::WavFormat;
using kovwin::test::WavLoop;
using kovwin::test::WavContent;

namespace {

WavFormat pcm(int channels, int bits, std::uint32_t rate = 44100)
{
    // Only channels, bit depth and rate are set; every other format field keeps WavFormat's
    // default.
    WavFormat format;
    format.channels = static_cast<std::uint16_t>(channels);
    format.bitsPerSample = static_cast<std::uint16_t>(bits);
    format.sampleRate = rate;
    return format;
}

class WaveFileTest : public ::testing::Test {
protected:
    // Writes the bytes to a file of this test's folder and opens a reader on it.
    bool openBytes(MWaveFile& reader, const Bytes& bytes)
    {
        // The running counter gives each call its own file name, so a test that opens several
        // files never overwrites one a reader still refers to.
        const std::string path = folder.file("sample" + std::to_string(fileCount++) + ".wav");
        kovwin::test::writeBytes(path, bytes);
        return reader.open(path, nullptr, 0);
    }

    TempDirectory folder;
    int fileCount = 0;
};

// One stored integer at a given bit depth, with the exact int16 and float values the reader must
// produce from it.
struct EdgeValue {
    int bits;
    std::int32_t stored;
    std::int16_t asInt16;
    float asFloat;
};

// A value derived from the stored one by the plain formulas, written out in a
// second way to check the reader's conversion over whole files.
std::int16_t expectedInt16(std::int64_t stored, int bits)
{
    // Stored 8-bit values are treated here as signed, -128 to 127, and scaled by 256: 127 becomes
    // 32512.
    if (bits == 8)
        return static_cast<std::int16_t>(stored * 256);
    const std::int64_t divisor = std::int64_t{1} << (bits - 16);
    // Dividing the magnitude truncates toward zero, unlike an arithmetic shift: at 24 bits -1 /
    // 256 gives 0 rather than -1, and at 32 bits -65535 / 65536 also gives 0.
    const std::int64_t quotient = (stored >= 0 ? stored : -stored) / divisor;
    return static_cast<std::int16_t>(stored >= 0 ? quotient : -quotient);
}

float expectedFloat(std::int64_t stored, int bits)
{
    // The division is done in long double and rounded once to float. At 32 bits this rounds
    // INT32_MAX / 2^31 up to exactly 1.0f, as the table expects.
    return static_cast<float>(static_cast<long double>(stored) / static_cast<long double>(std::int64_t{1} << (bits - 1)));
}

} // namespace

TEST_F(WaveFileTest, EdgeValuesOfEveryWidthConvertToInt16AndFloatInMonoAndStereo)
{
    const EdgeValue table[] = {
        {8, -128, -32768, -1.0f},
        {8, 0, 0, 0.0f},
        {8, 127, 32512, 0.9921875f},
        {16, -32768, -32768, -1.0f},
        {16, 32767, 32767, 32767.0f / 32768.0f},
        {24, -1, 0, -1.0f / 8388608.0f},
        {24, -8388608, -32768, -1.0f},
        {24, 8388607, 32767, 8388607.0f / 8388608.0f},
        {32, std::numeric_limits<std::int32_t>::min(), -32768, -1.0f},
        {32, std::numeric_limits<std::int32_t>::max(), 32767, 1.0f},
        {32, -65535, 0, -65535.0f / 2147483648.0f},
    };
    for (const EdgeValue& value : table) {
        for (int channels = 1; channels <= 2; ++channels) {
            SCOPED_TRACE(testing::Message() << value.bits << "-bit " << value.stored << ", " << channels << " channels");
            WavContent wav;
            wav.format = pcm(channels, value.bits);
            // Every sample of every frame holds the same value, so each output slot can be
            // compared against the same entry.
            wav.samples.assign(static_cast<std::size_t>(channels) * 3, value.stored);
            MWaveFile reader;
            ASSERT_TRUE(openBytes(reader, kovwin::test::wavBytes(wav)));
            EXPECT_EQ(reader.channels(), channels);
            EXPECT_EQ(reader.frames(), 3);

            // One slot more than needed, filled with 7, catches a reader that writes past the
            // requested frame count.
            std::vector<std::int16_t> asInt16(wav.samples.size() + 1, 7);
            EXPECT_EQ(reader.readInt16(asInt16.data(), 3), 3);
            // Rewinding lets both conversions read the same three frames.
            reader.seek(0);
            std::vector<float> asFloat(wav.samples.size() + 1, 7.0f);
            EXPECT_EQ(reader.readFloat(asFloat.data(), 3), 3);
            for (std::size_t i = 0; i < wav.samples.size(); ++i) {
                EXPECT_EQ(asInt16[i], value.asInt16);
                EXPECT_EQ(asFloat[i], value.asFloat);
            }
            EXPECT_EQ(asInt16.back(), 7) << "wrote past the frames asked for";
            EXPECT_EQ(asFloat.back(), 7.0f);
        }
    }
}

// 100000 stereo frames span three pieces of the conversion scratch area at 24
// bits and two at 16 bits; reading them in one call and in uneven calls must
// give the directly converted values.
TEST_F(WaveFileTest, LongReadsOfEveryWidthMatchDirectConversionAcrossScratchPieces)
{
    constexpr std::int64_t kFrames = 100000;
    for (int bits : {8, 16, 24, 32}) {
        SCOPED_TRACE(testing::Message() << bits << " bits");
        const std::int64_t range = std::int64_t{1} << (bits - 1);
        WavContent wav;
        wav.format = pcm(2, bits);
        std::uint32_t noise = 12345;
        for (std::int64_t i = 0; i < kFrames * 2; ++i) {
            noise = noise * 1664525u + 1013904223u;
            // The linear congruential generator gives values spread over the full signed range
            // [-range, range). At 32 bits 2 × range is 2^32, so the remainder is the raw value.
            const std::int64_t value = static_cast<std::int64_t>(noise % static_cast<std::uint64_t>(2 * range)) - range;
            wav.samples.push_back(static_cast<std::int32_t>(value));
        }
        MWaveFile reader;
        ASSERT_TRUE(openBytes(reader, kovwin::test::wavBytes(wav)));
        ASSERT_EQ(reader.frames(), kFrames);

        std::vector<std::int16_t> asInt16(kFrames * 2);
        EXPECT_EQ(reader.readInt16(asInt16.data(), kFrames), kFrames);
        reader.seek(0);
        std::vector<float> asFloat(kFrames * 2);
        std::int64_t done = 0;
        // The step sizes 1, 44099 and 44102 sum to 88202, and the last step is clipped to the
        // remaining 11798. The uneven sizes make reads start and end at odd offsets within the
        // scratch pieces.
        for (std::int64_t step : {1, 44099, 44102, 99999}) {
            done += reader.readFloat(asFloat.data() + done * 2, std::min(step, kFrames - done));
        }
        EXPECT_EQ(done, kFrames);

        int mismatches = 0;
        // Reporting stops after five mismatches, so a systematic error does not flood the output.
        for (std::size_t i = 0; i < wav.samples.size() && mismatches < 5; ++i) {
            if (asInt16[i] != expectedInt16(wav.samples[i], bits) || asFloat[i] != expectedFloat(wav.samples[i], bits)) {
                ADD_FAILURE() << "value " << i << " stored " << wav.samples[i] << " read " << asInt16[i] << " / " << asFloat[i];
                ++mismatches;
            }
        }
    }
}

TEST_F(WaveFileTest, SampleChunkGivesUnityNoteAndOnlyTheFirstLoop)
{
    struct Case {
        const char* name;
        std::vector<WavLoop> loops;
        bool hasLoop;
        std::int64_t start;
        std::int64_t end;
    };
    const Case cases[] = {
        {"no loop", {}, false, 0, 0},
        {"one loop", {{10, 20}}, true, 10, 20},
        {"two loops", {{3, 7}, {11, 19}}, true, 3, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WavContent wav;
        wav.format = pcm(1, 16);
        wav.samples.assign(32, 0);
        wav.withSampleChunk = true;
        // The unity-note byte is interpreted as signed, so 0xFE reads back as -2 rather than 254.
        wav.unityNote = 0xFE; // read as a signed byte: -2
        wav.loops = c.loops;
        MWaveFile reader;
        ASSERT_TRUE(openBytes(reader, kovwin::test::wavBytes(wav)));
        EXPECT_TRUE(reader.hasUnityNote());
        EXPECT_EQ(reader.unityNote(), -2);
        EXPECT_EQ(reader.hasLoop(), c.hasLoop);
        if (c.hasLoop) {
            EXPECT_EQ(reader.loopStart(), c.start);
            EXPECT_EQ(reader.loopEnd(), c.end);
        }
    }
}

TEST_F(WaveFileTest, OddSizedChunksAreSkippedWithTheirPadByte)
{
    const WavFormat format = pcm(1, 16);
    const Bytes data = kovwin::test::pcmBytes({100, -200, 300}, 16);
    // LIST and inst have odd body sizes, 25 and 7, so each is followed by a pad byte. If the pad
    // byte were not skipped, the data chunk header would be read one byte off.
    const Bytes bytes = RiffBuilder()
                            .chunk("fmt ", kovwin::test::formatChunkBody(format))
                            .chunk("LIST", Bytes(25, 'L'))
                            .chunk("inst", Bytes(7, 'I'))
                            .chunk("data", data)
                            .build();
    MWaveFile reader;
    ASSERT_TRUE(openBytes(reader, bytes));
    // Without a sample chunk no unity note is reported, even though an inst chunk is present.
    EXPECT_FALSE(reader.hasUnityNote());
    ASSERT_EQ(reader.frames(), 3);
    std::int16_t values[3] = {};
    EXPECT_EQ(reader.readInt16(values, 3), 3);
    EXPECT_EQ(values[0], 100);
    EXPECT_EQ(values[1], -200);
    EXPECT_EQ(values[2], 300);
}

// Six 16-bit values in stereo are 12 bytes; 12 / (2 channels × 2 bytes) gives 3 frames.
TEST_F(WaveFileTest, BlockAlignZeroIsTakenAsChannelsTimesBytesPerSample)
{
    WavFormat format = pcm(2, 16);
    format.blockAlign = 0;
    const Bytes bytes = RiffBuilder()
                            .chunk("fmt ", kovwin::test::formatChunkBody(format))
                            .chunk("data", kovwin::test::pcmBytes({1, 2, 3, 4, 5, 6}, 16))
                            .build();
    MWaveFile reader;
    ASSERT_TRUE(openBytes(reader, bytes));
    EXPECT_EQ(reader.frames(), 3);
}

TEST_F(WaveFileTest, ReadsStopAtTheEndOfTheDataChunkWhateverFollowsIt)
{
    const WavFormat format = pcm(1, 16, 22050);
    const Bytes bytes = RiffBuilder()
                            .chunk("fmt ", kovwin::test::formatChunkBody(format))
                            .chunk("data", kovwin::test::pcmBytes({1, 2, 3, 4}, 16))
                            .chunk("junk", Bytes(64, 0x55))
                            .build();
    MWaveFile reader;
    ASSERT_TRUE(openBytes(reader, bytes));
    EXPECT_EQ(reader.sampleRate(), 22050);

    std::int16_t values[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    reader.seek(2);
    // From frame 2 only frames 2 and 3 remain, so a request for 8 returns 2 and leaves the rest of
    // the buffer untouched.
    EXPECT_EQ(reader.readInt16(values, 8), 2);
    EXPECT_EQ(values[0], 3);
    EXPECT_EQ(values[1], 4);
    EXPECT_EQ(values[2], 9) << "bytes of the following chunk were delivered";
    EXPECT_EQ(reader.readInt16(values, 1), 0);

    float floats[2] = {5.0f, 5.0f};
    // Seeks to the end, past the end, to a negative frame and to the largest int64 all leave
    // nothing to read, and the buffer stays as it was.
    for (std::int64_t frame : {std::int64_t{4}, std::int64_t{5}, std::int64_t{-1}, std::numeric_limits<std::int64_t>::max()}) {
        reader.seek(frame);
        EXPECT_EQ(reader.readFloat(floats, 2), 0) << "after seek to " << frame;
    }
    EXPECT_EQ(floats[0], 5.0f);
}

TEST_F(WaveFileTest, ClosedReaderReadsNothingAndReopenWalksTheFileAgain)
{
    WavContent wav;
    wav.format = pcm(1, 24);
    // At 24 bits, int16 conversion divides by 256, so 256, 512 and 768 read back as 1, 2 and 3.
    wav.samples = {256, 512, 768};
    MWaveFile reader;
    ASSERT_TRUE(openBytes(reader, kovwin::test::wavBytes(wav)));
    reader.close();
    EXPECT_FALSE(reader.isOpen());
    std::int16_t values[3] = {};
    EXPECT_EQ(reader.readInt16(values, 3), 0);
    reader.seek(1); // ignored while closed

    reader.reopen();
    ASSERT_TRUE(reader.isOpen());
    EXPECT_EQ(reader.frames(), 3);
    EXPECT_EQ(reader.readInt16(values, 3), 3);
    // values[0] is 1, which shows that the seek made while closed had no effect and reopen reads
    // from frame 0.
    EXPECT_EQ(values[0], 1);
    EXPECT_EQ(values[2], 3);
}

TEST_F(WaveFileTest, MissingFilesAndFoldersDoNotOpen)
{
    MWaveFile reader;
    EXPECT_FALSE(reader.open(folder.file("absent.wav"), nullptr, 0));
    // A folder and an empty path fail to open just as a missing file does.
    EXPECT_FALSE(reader.open(folder.path(), nullptr, 0));
    EXPECT_FALSE(reader.open("", nullptr, 0));
    EXPECT_FALSE(reader.isOpen());
    // Reopen after only failed opens leaves the reader closed.
    reader.reopen();
    EXPECT_FALSE(reader.isOpen());
}
