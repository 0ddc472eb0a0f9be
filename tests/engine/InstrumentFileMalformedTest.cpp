#include "engine/instrument/MInstrument.h"
#include "support/InstrumentFixtures.h"
#include "tools/instrument-writer/ByteWriter.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <functional>

using namespace kovwin;
using writer::EncodedInstrument;

namespace {

struct MalformedCase {
    const char* what;
    bool embedded;
    std::function<void(EncodedInstrument&)> damage;
    bool loads;
    int groups;         // groups the instrument has afterwards
    int zonesInGroup0;  // zones of the first group afterwards (when it exists)
    std::function<void(writer::InstrumentSpec&)> prepare = nullptr;
};

void putAt(EncodedInstrument& file, std::size_t offset, std::int32_t value)
{
    writer::putInt32(&file.bytes.at(offset), value);
}

void putInt64At(EncodedInstrument& file, std::size_t offset, std::int64_t value)
{
    writer::putUint64(&file.bytes.at(offset), static_cast<std::uint64_t>(value));
}

} // namespace

TEST(InstrumentFileMalformed, DamagedFilesFailClearlyOrLoadWhatTheyHold)
{
    const MalformedCase cases[] = {
        { "negative image length", false, [](auto& f) { putAt(f, f.imageLengthOffset, -1); }, false, 0, 0 },
        { "image length beyond the file", false, [](auto& f) { putAt(f, f.imageLengthOffset, 1 << 30); }, false, 0, 0 },
        { "huge list count at the end of a short file", false,
            [](auto& f) { putAt(f, f.listCountOffset, INT_MAX); f.bytes.resize(f.listCountOffset + 4); }, true, 0, 0 },
        { "negative group count", false, [](auto& f) { putAt(f, f.groupCountOffset, -7); }, true, 0, 0 },
        { "huge group count", false, [](auto& f) { putAt(f, f.groupCountOffset, INT_MAX); }, true, 2, 2 },
        { "huge zone count", true, [](auto& f) { putAt(f, f.zoneCountOffsets[1], INT_MAX); }, true, 2, 2 },
        { "negative zone count", true, [](auto& f) { putAt(f, f.zoneCountOffsets[0], INT_MIN); }, true, 2, 0 },
        { "block frames beyond the file", true, [](auto& f) { putInt64At(f, f.blockOffsets[1] + 16, std::int64_t { 1 } << 40); }, true, 1, 1 },
        { "block size overflowing 64 bits", true,
            [](auto& f) { putInt64At(f, f.blockOffsets[1] + 16, std::int64_t { 1 } << 62); putAt(f, f.blockOffsets[1] + 8, 4); }, true, 1, 1 },
        { "negative block frames", true, [](auto& f) { putInt64At(f, f.blockOffsets[0] + 16, -1); }, true, 1, 0 },
        { "negative block channels", true, [](auto& f) { putAt(f, f.blockOffsets[0] + 8, -2); }, true, 1, 0 },
        // Blocks in an unknown format that fit in the file: their zones are
        // left out and the reader skips each by its stated size.
        { "unknown block format", true, [](auto&) {}, true, 2, 0, [](auto& spec) { spec.blockFormatOverride = 3; } },
        // A block in the other sample format would play as silence: refused.
        { "int16 block in a float instrument", true, [](auto&) {}, false, 0, 0,
            [](auto& spec) { spec.settings.sixteenBitSamples = spec.settings.storedSixteenBitSamples = 0; spec.blockFormatOverride = 2; } },
        { "float block in an int16 instrument", true, [](auto&) {}, false, 0, 0,
            [](auto& spec) { spec.settings.sixteenBitSamples = spec.settings.storedSixteenBitSamples = 1; spec.blockFormatOverride = 4; } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::ScratchFolder folder("malformed");
        writer::InstrumentSpec spec = test::rampInstrument(folder, c.embedded, 2, 2, 64);
        if (c.prepare)
            c.prepare(spec);
        EncodedInstrument file = writer::encodeInstrument(spec);
        c.damage(file);
        MInstrument instrument;
        EXPECT_EQ(instrument.loadFromFile(test::writeBytes(folder, "bad.tak", file.bytes)), c.loads);
        ASSERT_EQ(instrument.groupCount(), c.groups);
        if (c.groups > 0) {
            EXPECT_EQ(static_cast<int>(instrument.groupAt(0)->zones.size()), c.zonesInGroup0);
        }
        EXPECT_FALSE(instrument.voiceSlots().empty());
    }
}

TEST(InstrumentFileMalformed, StoredPoolValuesOutsideWhatTheEngineCanUseAreBoundedButKept)
{
    struct PoolCase {
        std::int32_t polyphony;
        std::int32_t preloadFrames;
        std::size_t voices;
        std::int32_t preloadInUse;
    };
    const PoolCase cases[] = {
        { 0, 0, 1, 3 },
        { -5, 1, 1, 3 },
        { 1000000000, 2, static_cast<std::size_t>(MInstrument::kMaxPolyphony), 3 },
        // The preload in use is no longer than the zone's 64 frames (and
        // the two silent ones past them) can use.
        { 3, INT_MAX, 3, 66 },
        { 200, 44100, 200, 66 },
        { 3, 50, 3, 50 },
    };
    test::ScratchFolder folder("pool");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.polyphony);
        writer::InstrumentSpec spec = test::rampInstrument(folder, true, 1, 1, 64);
        spec.settings.storedPolyphony = c.polyphony;
        spec.settings.storedPreloadFrames = c.preloadFrames;
        spec.settings.storedDiskStreaming = 0;
        MInstrument instrument;
        ASSERT_TRUE(instrument.loadFromFile(test::writeInstrumentFile(folder, "pool.tak", spec)));
        EXPECT_EQ(instrument.voiceSlots().size(), c.voices);
        EXPECT_EQ(instrument.settings().preloadFrames, c.preloadInUse);
        EXPECT_EQ(instrument.settings().storedPolyphony, c.polyphony);
        EXPECT_EQ(instrument.settings().storedPreloadFrames, c.preloadFrames);
    }
}

// Every prefix of a small valid file is a file that ends early: each loads
// what it holds (or is refused before its groups) and returns at once.
TEST(InstrumentFileMalformed, EveryTruncationOfAValidFileReturnsPromptly)
{
    for (const bool embedded : { false, true }) {
        SCOPED_TRACE(embedded ? "embedded" : "WAV-referencing");
        test::ScratchFolder folder("truncated");
        const std::vector<std::uint8_t> whole = writer::encodeInstrument(test::rampInstrument(folder, embedded, 2, 2, 8)).bytes;
        MInstrument instrument;
        // Prefixes that end inside the settings keep the loaded instrument's.
        ASSERT_TRUE(instrument.loadFromFile(test::writeBytes(folder, "t.tak", whole)));
        for (std::size_t length = 0; length < whole.size(); ++length) {
            const std::vector<std::uint8_t> prefix(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
            // A new file each time: rewriting one file in place makes the file
            // system flush it to disk at every close.
            const std::string path = test::writeBytes(folder, "t" + std::to_string(length) + ".tak", prefix);
            const bool loaded = instrument.loadFromFile(path);
            std::remove(path.c_str());
            // Only files too short to hold the magic and the version are refused.
            EXPECT_EQ(loaded, length >= 8) << length;
            EXPECT_LE(instrument.groupCount(), 2) << length;
        }
    }
}
