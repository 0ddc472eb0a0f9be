/*
 * Tests the instrument writer's encoder through the offsets it records: embedded zones sharing one
 * sample block, the block's sample width, header field positions, WAV round trips with a sample
 * chunk at every bit depth, and the demo instrument's loop points.
 */
#include "tools/instrument-writer/ByteWriter.h"
#include "tools/instrument-writer/DemoInstrument.h"
#include "tools/instrument-writer/InstrumentWriter.h"
#include "tools/instrument-writer/WavFile.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

using namespace kovwin::writer;

namespace {

InstrumentSpec threeZonesSharingOneSample()
{
    InstrumentSpec spec;
    spec.embedded = true;
    spec.samples["a"] = makeRamp(10, 2);
    spec.samples["b"] = makeRamp(20, 1);
    GroupSpec group;
    // The third zone repeats path "a", so only two blocks should be written.
    for (const char* path : { "a", "b", "a" })
        group.zones.push_back(ZoneSpec { path, defaultZoneSettings() });
    spec.groups.push_back(group);
    return spec;
}

} // namespace

TEST(InstrumentWriter, EmbeddedZonesWithTheSamePathShareTheFirstBlock)
{
    const EncodedInstrument file = encodeInstrument(threeZonesSharingOneSample());
    ASSERT_EQ(file.blockOffsets.size(), 2u);
    ASSERT_EQ(file.zoneRecordOffsets.size(), 3u);
    // Zone record: path, zero, block (first time only), 608 settings bytes.
    EXPECT_EQ(file.blockOffsets[0], file.zoneRecordOffsets[0] + 2);
    // Zone 1 starts after block 0's 24-byte head, 10 × 2 × 2 = 40 sample bytes and zone 0's 608
    // settings bytes.
    EXPECT_EQ(file.zoneRecordOffsets[1], file.blockOffsets[0] + 24 + 10 * 2 * 2 + 608);
    EXPECT_EQ(file.zoneRecordOffsets[2], file.blockOffsets[1] + 24 + 20 * 1 * 2 + 608);
    // The third record carries no block, so the file ends with its 2 path bytes and its settings.
    EXPECT_EQ(file.bytes.size(), file.zoneRecordOffsets[2] + 2 + 608);
}

TEST(InstrumentWriter, BlockFormatFollowsTheStoredSampleFormat)
{
    InstrumentSpec spec = threeZonesSharingOneSample();
    SampleFormat floats;
    // With sixteenBit off, the block's first int reads 4 bytes per value and the sample data
    // doubles to 10 × 2 × 4 = 80 bytes.
    floats.sixteenBit = false;
    spec.settings = defaultInstrumentSettings(floats);
    const EncodedInstrument file = encodeInstrument(spec);
    EXPECT_EQ(readInt32(&file.bytes[file.blockOffsets[0]]), 4);
    EXPECT_EQ(file.zoneRecordOffsets[1], file.blockOffsets[0] + 24 + 10 * 2 * 4 + 608);
}

TEST(InstrumentWriter, HeaderFieldsSitWhereTheOffsetsSay)
{
    InstrumentSpec spec;
    spec.name = "Name";
    spec.author = "Author";
    spec.image = { 1, 2, 3 };
    spec.list = { "x", "yz" };
    const EncodedInstrument file = encodeInstrument(spec);
    EXPECT_EQ(std::memcmp(file.bytes.data(), "TAK ", 4), 0);
    EXPECT_EQ(readInt32(&file.bytes[file.versionOffset]), 200);
    // The expected offset sums the bytes ahead of the settings; 5 and 7 track the 4-letter name
    // and 6-letter author plus one byte each, so changing either moves every later offset.
    EXPECT_EQ(file.settingsOffset, 4u + 4 + 1 + 5 + 7);
    // Polyphony is read at its offsetof position, checking the settings are written in
    // MInstrumentSettings layout with default 32.
    EXPECT_EQ(readInt32(&file.bytes[file.settingsOffset + offsetof(MInstrumentSettings, polyphony)]), 32);
    EXPECT_EQ(readInt32(&file.bytes[file.imageLengthOffset]), 3);
    EXPECT_EQ(readInt32(&file.bytes[file.listCountOffset]), 2);
    // The list takes 2 and 3 bytes after its count: each entry's letters plus one.
    EXPECT_EQ(file.groupCountOffset, file.listCountOffset + 4 + 2 + 3);
    EXPECT_EQ(readInt32(&file.bytes[file.groupCountOffset]), 0);
}

TEST(InstrumentWriter, WavFilesReadBackWithTheirSampleChunk)
{
    const SampleData ramp = makeRamp(300, 2, 48000);
    const std::string path = ::testing::TempDir() + "writer-ramp.wav";
    // One path is rewritten for each bit depth.
    for (int bits : { 8, 16, 24, 32 }) {
        SCOPED_TRACE(bits);
        ASSERT_TRUE(writeWav(path, ramp, bits, SampleChunk { 64, true, 10, 200 }));
        std::optional<SampleChunk> chunk;
        const auto back = readWav(path, &chunk);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->sampleRate, 48000);
        EXPECT_EQ(back->channels, 2);
        ASSERT_EQ(back->values.size(), ramp.values.size());
        // 8-bit data holds only 256 steps, so one step of 1/128 is allowed; wider formats must
        // come back within 1e-6.
        const float tolerance = bits == 8 ? 1.0f / 128 : 1e-6f;
        for (std::size_t i = 0; i < ramp.values.size(); ++i)
            ASSERT_NEAR(back->values[i], ramp.values[i], tolerance) << i;
        ASSERT_TRUE(chunk.has_value());
        EXPECT_EQ(chunk->unityNote, 64);
        EXPECT_TRUE(chunk->hasLoop);
        EXPECT_EQ(chunk->loopStart, 10);
        EXPECT_EQ(chunk->loopEnd, 200);
    }
}

TEST(InstrumentWriter, DemoToneLoopsHoldWholePeriods)
{
    const InstrumentSpec demo = makeDemoInstrument();
    ASSERT_EQ(demo.groups.size(), 1u);
    ASSERT_FALSE(demo.groups[0].zones.empty());
    for (const auto& zone : demo.groups[0].zones) {
        const SampleData& data = demo.samples.at(zone.samplePath);
        const std::uint64_t loopStart = zone.settings.loopStart;
        const std::uint64_t loopEnd = zone.settings.loopEnd;
        // loopEnd must be a real frame before the values at both ends are compared.
        ASSERT_LT(loopEnd, static_cast<std::uint64_t>(data.frames()));
        // Matching values at loop start and end, within 1e-3, show the loop holds whole periods
        // and wraps without a jump.
        EXPECT_NEAR(data.values[loopStart], data.values[loopEnd], 1e-3f) << zone.samplePath;
    }
}
