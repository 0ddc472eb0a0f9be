/*
 * Checks reading sample blocks embedded inside a larger container file through a single shared
 * stdio stream. The fixture writes filler bytes followed by the blocks to a temporary file and
 * records where each block starts. It then hands one FILE* to several MEmbeddedSoundFile readers,
 * each opened at its own offset. The tests cover header fields, reads that deliver frames only in
 * the block's own format, bounds at the end of a block, and silencing of non-finite floats. They
 * also check that malformed headers, bad offsets and a null stream are rejected.
 */
#include "engine/files/MEmbeddedSoundFile.h"

#include "support/EmbeddedBlockWriter.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using kovwin::test::Bytes;
using kovwin::test::EmbeddedBlockHeader;

namespace {

// Deleter for the unique_ptr below. unique_ptr skips the deleter when the pointer is null, so a
// failed fopen is not closed.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// An instrument-like container: some leading bytes, then the blocks one after another.
class EmbeddedSoundFileTest : public ::testing::Test {
protected:
    // Forty filler bytes make the first block start at offset 40 rather than 0, so a reader that
    // ignored its offset would read filler. Offsets are appended to the caller's vector and never
    // cleared.
    File container(const std::vector<Bytes>& blocks, std::vector<std::int64_t>& offsets)
    {
        Bytes bytes(40, 0xAB);
        for (const Bytes& block : blocks) {
            offsets.push_back(static_cast<std::int64_t>(bytes.size()));
            bytes.insert(bytes.end(), block.begin(), block.end());
        }
        // count gives each call in one test its own file name.
        const std::string path = folder.file("container" + std::to_string(count++) + ".tak");
        kovwin::test::writeBytes(path, bytes);
        return File(std::fopen(path.c_str(), "rb"));
    }

    kovwin::test::TempDirectory folder;
    int count = 0;
};

} // namespace

TEST_F(EmbeddedSoundFileTest, BlocksOfBothFormatsDeliverTheirFramesOnlyInTheirOwnFormat)
{
    const std::vector<std::int16_t> stereo16 = {1, -1, 2, -2, 3, -3};
    const std::vector<float> mono32 = {0.5f, -0.25f, 0.125f};
    std::vector<std::int64_t> offsets;
    // The second block starts at 40 plus the byte size of the first block, including its header.
    File file = container({kovwin::test::embeddedInt16Block(48000, 2, stereo16), kovwin::test::embeddedFloatBlock(22050, 1, mono32)}, offsets);

    MEmbeddedSoundFile shorts;
    MEmbeddedSoundFile floats;
    // Both readers share one stream; the path argument differs and both still open, since the data
    // comes from the stream and the offset.
    ASSERT_TRUE(shorts.open("", file.get(), offsets[0]));
    ASSERT_TRUE(floats.open("ignored path", file.get(), offsets[1]));
    EXPECT_EQ(shorts.sampleRate(), 48000);
    EXPECT_EQ(shorts.channels(), 2);
    EXPECT_EQ(shorts.frames(), 3);
    EXPECT_EQ(floats.sampleRate(), 22050);
    EXPECT_EQ(floats.channels(), 1);
    EXPECT_FALSE(shorts.hasLoop());
    EXPECT_FALSE(shorts.hasUnityNote());

    // Interleaved reads of two blocks of one shared stream stay apart.
    std::int16_t s[6] = {};
    float f[3] = {};
    // From frame 1 of 3, asking for 5 frames returns 2 frames, which is 4 interleaved samples. The
    // float reader's reads before and after still continue from its own position, so each reader
    // keeps its own place in the shared stream.
    shorts.seek(1);
    floats.seek(0);
    EXPECT_EQ(floats.readFloat(f, 1), 1);
    EXPECT_EQ(shorts.readInt16(s, 5), 2) << "reads stop at the end of the block";
    EXPECT_EQ(floats.readFloat(f + 1, 2), 2);
    EXPECT_EQ(std::vector<std::int16_t>(s, s + 4), std::vector<std::int16_t>({2, -2, 3, -3}));
    EXPECT_EQ(std::vector<float>(f, f + 3), mono32);

    // The other format delivers nothing and leaves dst alone.
    float untouched[2] = {9.0f, 9.0f};
    // Reading in the wrong format returns 0 frames and does not write to the buffer.
    shorts.seek(0);
    EXPECT_EQ(shorts.readFloat(untouched, 1), 0);
    EXPECT_EQ(untouched[0], 9.0f);
    std::int16_t untouched16 = 9;
    floats.seek(0);
    EXPECT_EQ(floats.readInt16(&untouched16, 1), 0);
    EXPECT_EQ(untouched16, 9);

    // Close and reopen leave the shared container alone.
    shorts.close();
    shorts.reopen();
    EXPECT_TRUE(shorts.isOpen());
    shorts.seek(3);
    EXPECT_EQ(shorts.readInt16(s, 1), 0);
}

// NaN and infinity read as 0.0f while 0.5 passes unchanged, and the frame count stays 3.
TEST_F(EmbeddedSoundFileTest, NonFiniteFloatSamplesPlayAsSilence)
{
    const std::vector<float> samples = {std::numeric_limits<float>::quiet_NaN(), 0.5f, std::numeric_limits<float>::infinity()};
    std::vector<std::int64_t> offsets;
    File file = container({kovwin::test::embeddedFloatBlock(44100, 1, samples)}, offsets);
    MEmbeddedSoundFile reader;
    ASSERT_TRUE(reader.open("", file.get(), offsets[0]));
    float values[3] = {};
    ASSERT_EQ(reader.readFloat(values, 3), 3);
    EXPECT_EQ(values[0], 0.0f);
    EXPECT_EQ(values[1], 0.5f);
    EXPECT_EQ(values[2], 0.0f);
}

// Header fields are format, rate, channels and frames. Format 2 is int16 and format 4 is float.
// sampleBytes is the data written after the header: 4 frames × 2 channels × 2 bytes = 16. A fifth
// frame would need 20, and "3 channels" is rejected even though 12 bytes cover it. The huge frame
// count times 8 bytes overflows int64. cutHeaderTo leaves only 14 header bytes.
TEST_F(EmbeddedSoundFileTest, MalformedBlockHeadersDoNotOpen)
{
    struct Case {
        const char* name;
        EmbeddedBlockHeader header;
        std::size_t sampleBytes;
        std::int64_t offsetShift;
        std::size_t cutHeaderTo; // 0: the whole header is written
        bool opens;
    };
    const std::int64_t huge = std::numeric_limits<std::int64_t>::max();
    const Case cases[] = {
        {"good int16 block", {2, 44100, 2, 4}, 16, 0, 0, true},
        {"good float block", {4, 44100, 1, 4}, 16, 0, 0, true},
        {"format 3", {3, 44100, 1, 4}, 16, 0, 0, false},
        {"format 0", {0, 44100, 1, 4}, 16, 0, 0, false},
        {"3 channels", {2, 44100, 3, 2}, 12, 0, 0, false},
        {"0 channels", {2, 44100, 0, 4}, 16, 0, 0, false},
        {"negative channels", {2, 44100, -2, 4}, 16, 0, 0, false},
        {"rate 0", {2, 0, 1, 4}, 16, 0, 0, false},
        {"negative rate", {4, -44100, 1, 4}, 16, 0, 0, false},
        {"0 frames", {2, 44100, 1, 0}, 16, 0, 0, false},
        {"negative frames", {2, 44100, 1, -1}, 16, 0, 0, false},
        {"one frame more than the file holds", {2, 44100, 2, 5}, 16, 0, 0, false},
        {"frame count that overflows a byte count", {4, 44100, 2, huge}, 16, 0, 0, false},
        {"offset past the end of the file", {2, 44100, 1, 4}, 16, 1 << 20, 0, false},
        {"negative offset", {2, 44100, 1, 4}, 16, -1000, 0, false},
        {"header cut short", {2, 44100, 1, 4}, 0, 0, 14, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes block = kovwin::test::embeddedBlockHeader(c.header);
        if (c.cutHeaderTo != 0)
            block.resize(c.cutHeaderTo);
        block.resize(block.size() + c.sampleBytes, 0);
        std::vector<std::int64_t> offsets;
        File file = container({block}, offsets);
        // The offset is moved after the container is written, so the file itself is unchanged.
        offsets[0] += c.offsetShift;
        MEmbeddedSoundFile reader;
        EXPECT_EQ(reader.open("", file.get(), offsets[0]), c.opens);
        EXPECT_EQ(reader.isOpen(), c.opens);
        std::int16_t value = 0;
        // A reader that failed to open delivers no frames.
        if (!c.opens) {
            EXPECT_EQ(reader.readInt16(&value, 1), 0);
        }
    }
    // A null stream is rejected.
    MEmbeddedSoundFile noContainer;
    EXPECT_FALSE(noContainer.open("", nullptr, 0));
}
