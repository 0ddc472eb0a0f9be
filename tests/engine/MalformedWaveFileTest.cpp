/*
 * Builds one well-formed mono 16-bit WAVE file with fmt, smpl and data chunks, then derives dozens
 * of damaged variants from it: patched tags, lying RIFF and chunk sizes, bad format fields, chunks
 * out of order, and truncations at many lengths. Each case records whether MWaveFile::open must
 * succeed and, if it does, how many frames the reader must expose. The single test writes every
 * case in turn to one temporary path and opens it with a fresh reader. It then checks that a
 * failed reader reads nothing, and that an opened one returns exactly the frames present without
 * writing past them.
 */
#include "engine/files/MWaveFile.h"

#include "support/TempDirectory.h"
#include "support/WavWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kovwin::test::Bytes;
using kovwin::test::RiffBuilder;
using kovwin::test::WavFormat;

// Sample files come from users' disks. Every broken file must fail to open
// (the zone is then handled as a missing sample) or open with only the frames
// that are really there: never crash, hang or read outside the data.
namespace {

// Builds a WavFormat field by field. Cases that pass blockAlign set it on purpose: for "block
// align too small", 2 channels of 16 bits need 4 bytes per frame but get 2.
WavFormat format(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits, std::int32_t blockAlign = -1)
{
    WavFormat f;
    f.formatTag = tag;
    f.channels = channels;
    f.sampleRate = rate;
    f.bitsPerSample = bits;
    f.blockAlign = blockAlign;
    return f;
}

// PCM tag 1, one channel, 44100 Hz, 16 bits; the four samples of kFourFrames make 8 data bytes,
// which the opening cases expect to read back as 4 frames.
const WavFormat kMono16 = format(1, 1, 44100, 16);
const Bytes kFourFrames = kovwin::test::pcmBytes({1, 2, 3, 4}, 16);

Bytes fmtChunk(const WavFormat& f)
{
    return kovwin::test::formatChunkBody(f);
}

// For cases that vary only the format fields: the fmt chunk is followed by the same four frames.
Bytes withFormat(const WavFormat& f)
{
    return RiffBuilder().chunk("fmt ", fmtChunk(f)).chunk("data", kFourFrames).build();
}

// frames is checked only when opens is true; failing cases carry 0.
struct MalformedCase {
    std::string name;
    Bytes bytes;
    bool opens;
    std::int64_t frames; // when it opens
};

// length must be at most bytes.size(), or the iterator runs past the end.
Bytes prefix(const Bytes& bytes, std::size_t length)
{
    return Bytes(bytes.begin(), bytes.begin() + static_cast<long>(length));
}

// Overwrites bytes from offset at onward; .at throws std::out_of_range if the patch runs past the
// end. Offset 0 holds the RIFF tag and offset 8 the form type.
Bytes patched(Bytes bytes, std::size_t at, std::initializer_list<std::uint8_t> values)
{
    for (std::uint8_t v : values)
        bytes.at(at++) = v;
    return bytes;
}

std::vector<MalformedCase> malformedCases()
{
    const Bytes good = RiffBuilder()
                           .chunk("fmt ", fmtChunk(kMono16))
                           .chunk("smpl", kovwin::test::sampleChunkBody(60, {{1, 3}}))
                           .chunk("data", kFourFrames)
                           .build();
    // Data is the last chunk, so removing its 8 sample bytes leaves the length of every header
    // before the first sample.
    const std::size_t dataBody = good.size() - kFourFrames.size();

    // Lying sizes that reach past the file are clamped to the bytes present (4 frames), a one-byte
    // data size holds no whole frame and fails, and damage confined to smpl never stops the open.
    std::vector<MalformedCase> cases = {
        {"well-formed file", good, true, 4},
        {"empty file", {}, false, 0},
        {"RIFX instead of RIFF", patched(good, 0, {'R', 'I', 'F', 'X'}), false, 0},
        {"AVI instead of WAVE", patched(good, 8, {'A', 'V', 'I', ' '}), false, 0},
        {"RIFF size 0xFFFFFFFF placeholder", RiffBuilder().chunk("fmt ", fmtChunk(kMono16)).chunk("data", kFourFrames).buildWithRiffSize(0xFFFFFFFFu), true, 4},
        {"RIFF size 4 holds no chunk", RiffBuilder().chunk("fmt ", fmtChunk(kMono16)).chunk("data", kFourFrames).buildWithRiffSize(4), false, 0},
        {"chunk size -8 before fmt", RiffBuilder().chunkWithSize("junk", {}, 0xFFFFFFF8u).chunk("fmt ", fmtChunk(kMono16)).chunk("data", kFourFrames).build(), false, 0},
        {"chunk size -8 after data", RiffBuilder().chunk("fmt ", fmtChunk(kMono16)).chunk("data", kFourFrames).chunkWithSize("junk", {}, 0xFFFFFFF8u).buildWithRiffSize(0xFFFFFFFFu), true, 4},
        {"data size beyond the file", RiffBuilder().chunk("fmt ", fmtChunk(kMono16)).chunkWithSize("data", kFourFrames, 0xFFFFFFF0u).build(), true, 4},
        {"data size negative as int32", RiffBuilder().chunk("fmt ", fmtChunk(kMono16)).chunkWithSize("data", kFourFrames, 0x80000000u).build(), true, 4},
        {"data size of half a frame", RiffBuilder().chunk("fmt ", fmtChunk(kMono16)).chunkWithSize("data", kFourFrames, 1).build(), false, 0},
        {"empty data chunk", RiffBuilder().chunk("fmt ", fmtChunk(kMono16)).chunk("data", {}).build(), false, 0},
        {"no data chunk", RiffBuilder().chunk("fmt ", fmtChunk(kMono16)).build(), false, 0},
        {"no fmt chunk", RiffBuilder().chunk("data", kFourFrames).build(), false, 0},
        {"data before fmt", RiffBuilder().chunk("data", kFourFrames).chunk("fmt ", fmtChunk(kMono16)).build(), false, 0},
        {"second fmt after data", RiffBuilder().chunk("fmt ", fmtChunk(kMono16)).chunk("data", kFourFrames).chunk("fmt ", fmtChunk(format(1, 2, 44100, 32))).build(), false, 0},
        {"fmt chunk of 14 bytes", RiffBuilder().chunk("fmt ", prefix(fmtChunk(kMono16), 14)).chunk("data", kFourFrames).build(), false, 0},
        {"fmt size beyond the file", RiffBuilder().chunkWithSize("fmt ", {}, 0x7FFFFFFFu).build(), false, 0},
        {"float format tag 3", withFormat(format(3, 1, 44100, 32)), false, 0},
        {"extensible format tag", withFormat(format(0xFFFE, 1, 44100, 16)), false, 0},
        {"ADPCM format tag 2", withFormat(format(2, 1, 44100, 16)), false, 0},
        {"0 channels", withFormat(format(1, 0, 44100, 16, 2)), false, 0},
        {"3 channels", withFormat(format(1, 3, 44100, 16)), false, 0},
        {"sample rate 0", withFormat(format(1, 1, 0, 16)), false, 0},
        {"sample rate above int32", withFormat(format(1, 1, 0x80000000u, 16)), false, 0},
        {"0 bits", withFormat(format(1, 1, 44100, 0, 2)), false, 0},
        {"12 bits", withFormat(format(1, 1, 44100, 12, 2)), false, 0},
        {"20 bits in 3-byte containers", withFormat(format(1, 1, 44100, 20, 3)), false, 0},
        {"64 bits", withFormat(format(1, 1, 44100, 64)), false, 0},
        {"block align too small", withFormat(format(1, 2, 44100, 16, 2)), false, 0},
        {"block align too large", withFormat(format(1, 1, 44100, 16, 4)), false, 0},
        {"smpl chunk of 8 bytes", RiffBuilder().chunk("fmt ", fmtChunk(kMono16)).chunk("smpl", Bytes(8, 0)).chunk("data", kFourFrames).build(), true, 4},
        {"smpl loop record cut off", RiffBuilder().chunk("fmt ", fmtChunk(kMono16)).chunk("smpl", prefix(kovwin::test::sampleChunkBody(60, {{1, 3}}), 40)).chunk("data", kFourFrames).build(), true, 4},
        {"smpl loop count negative", RiffBuilder().chunk("fmt ", fmtChunk(kMono16)).chunk("smpl", kovwin::test::sampleChunkBody(60, {}, -1)).chunk("data", kFourFrames).build(), true, 4},
        {"smpl size beyond the file", RiffBuilder().chunk("fmt ", fmtChunk(kMono16)).chunk("data", kFourFrames).chunkWithSize("smpl", kovwin::test::sampleChunkBody(60, {{1, 3}}), 0xFFFFFF00u).build(), true, 4},
    };

    // Truncated at every 4-byte boundary of the headers, and inside the first frame.
    for (std::size_t length = 0; length <= dataBody + 1; length += (length + 4 <= dataBody ? 4 : 1)) {
        // The step is 4 while length + 4 <= dataBody, then 1: were dataBody 80, lengths run 4, 8,
        // …, 80, then 81, which cuts inside the first sample. Length 0 is already the "empty file"
        // case.
        if (length == 0)
            continue;
        cases.push_back({"truncated to " + std::to_string(length) + " bytes", prefix(good, length), false, 0});
    }
    // Removing 3 of the 8 sample bytes leaves 5: two whole 2-byte frames plus a stray byte, so 2
    // frames.
    cases.push_back({"truncated inside the data", prefix(good, good.size() - 3), true, 2});
    return cases;
}

} // namespace

TEST(MalformedWaveFile, EveryBrokenHeaderFailsToOpenOrOpensWithOnlyTheFramesPresent)
{
    kovwin::test::TempDirectory folder;
    const std::string path = folder.file("broken.wav");
    // One path is overwritten for every case, and each case gets a new reader so no state carries
    // over.
    for (const MalformedCase& c : malformedCases()) {
        // Adds the case name to any failure reported inside this iteration.
        SCOPED_TRACE(c.name);
        kovwin::test::writeBytes(path, c.bytes);
        MWaveFile reader;
        // ASSERT ends the test at the first wrong open result, because every later check depends
        // on it.
        ASSERT_EQ(reader.open(path, nullptr, 0), c.opens);
        EXPECT_EQ(reader.isOpen(), c.opens);
        if (!c.opens) {
            std::int16_t value = 0;
            // A reader that failed to open must deliver zero frames.
            EXPECT_EQ(reader.readInt16(&value, 1), 0);
            continue;
        }
        ASSERT_EQ(reader.frames(), c.frames);
        // Eight extra slots hold the sentinel -5; asking for frames + 8 must return only frames
        // and leave the first slot past them untouched.
        std::vector<float> values(static_cast<std::size_t>(c.frames) + 8, -5.0f);
        EXPECT_EQ(reader.readFloat(values.data(), c.frames + 8), c.frames);
        EXPECT_EQ(values[static_cast<std::size_t>(c.frames)], -5.0f);
        // A declared loop is only reported when its record is in the file.
        if (reader.hasLoop()) {
            // These match the loop {1, 3} that sampleChunkBody writes into the well-formed file.
            EXPECT_EQ(reader.loopStart(), 1);
            EXPECT_EQ(reader.loopEnd(), 3);
        }
    }
}
