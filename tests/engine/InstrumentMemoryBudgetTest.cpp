// Instrument files that are small on disk but ask for much memory or time:
// each either loads inside a (lowered) memory budget or fails as a whole.
#include "engine/instrument/MInstrument.h"
#include "support/EngineScene.h"
#include "support/InstrumentFixtures.h"
#include "tools/instrument-writer/WavFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <set>

using namespace kovwin;
using writer::InstrumentSpec;

namespace {

// 1 MiB, 1,048,576 bytes.
constexpr std::uint64_t kMegabyte = 1024 * 1024;

// Builds one group whose zones all name the same sample with the same settings, which is the
// pattern that must share one decoded copy.
writer::GroupSpec groupOf(const std::string& samplePath, int zones, const MZoneSettings& settings = writer::defaultZoneSettings())
{
    writer::GroupSpec group;
    for (int i = 0; i < zones; ++i)
        group.zones.push_back({ samplePath, settings });
    return group;
}

// Zone settings with loop mode 2 over frames 0 to 100.
MZoneSettings looped()
{
    MZoneSettings s = writer::defaultZoneSettings();
    s.loopMode = 2;
    s.loopStart = 0;
    s.loopEnd = 100;
    return s;
}

// One budget scenario: the spec to write, the limit to load it under, and the expected result.
struct BudgetCase {
    const char* layout;
    std::function<InstrumentSpec(const test::ScratchFolder&)> build;
    std::uint64_t budget;
    // Reason::none means the load must succeed; any other reason means it must fail as a whole
    // with that reason.
    MLoadFailure::Reason outcome;
    int zones;                       // zones after a successful load
    // A refusal must report at least this many bytes needed.
    std::uint64_t neededAtLeast = 0; // bytes a refusal must name
};

// Counts distinct decoded sample objects across all zones; 1 means every zone shares one copy.
std::size_t distinctSampleData(const MInstrument& instrument)
{
    std::set<const MSampleData*> distinct;
    for (int g = 0; g < instrument.groupCount(); ++g)
        for (const auto& zone : instrument.groupAt(g)->zones)
            distinct.insert(zone->sampleData().get());
    return distinct.size();
}

int zoneCount(const MInstrument& instrument)
{
    int zones = 0;
    for (int g = 0; g < instrument.groupCount(); ++g)
        zones += static_cast<int>(instrument.groupAt(g)->zones.size());
    return zones;
}

// The process's budget lowered for one test.
class ScopedBudget {
public:
    // setLimit(0) in the destructor restores the default limit, as the next test checks.
    explicit ScopedBudget(std::uint64_t bytes) { MMemoryBudget::setLimit(bytes); }
    ~ScopedBudget() { MMemoryBudget::setLimit(0); }
    // Copying is deleted so the limit is reset only once, when the single owner goes out of scope.
    ScopedBudget(const ScopedBudget&) = delete;
    ScopedBudget& operator=(const ScopedBudget&) = delete;
};

} // namespace

TEST(InstrumentMemoryBudget, SmallFilesThatAskForMuchLoadInsideTheBudgetOrFailWhole)
{
    using Reason = MLoadFailure::Reason;
    // One embedded int16 block of 200,000 frames (0.4 MB) named by 300 zones:
    // one decoded copy, not 120 MB of copies.
    auto sharedBlock = [](const test::ScratchFolder&) {
        InstrumentSpec spec;
        spec.embedded = true;
        // 200,000 mono int16 frames is 400,000 bytes. Three hundred private copies would be 120
        // MB, far over the 32 MB case.
        spec.samples["big"] = writer::makeRamp(200000, 1);
        spec.groups.push_back(groupOf("big", 300));
        return spec;
    };
    // Streaming with the longest preload, 200 zones naming a one-frame WAV.
    auto oneFrameStreaming = [](const test::ScratchFolder& folder) {
        EXPECT_TRUE(writer::writeWav(folder.file("one.wav"), writer::makeRamp(1, 1)));
        InstrumentSpec spec;
        // The braced format is int16, streaming, preload kMaxBufferFrames and polyphony 2. A
        // one-frame file must still get a short preload.
        spec.settings = writer::defaultInstrumentSettings({ true, true, MDSVoice::kMaxBufferFrames, 2 });
        spec.groups.push_back(groupOf("one.wav", 200));
        return spec;
    };
    // Memory mode, 200 zones naming one 8-bit WAV of 100,000 frames.
    auto sharedWav = [](const test::ScratchFolder& folder) {
        // The third argument writes an 8-bit WAV; 200 zones must share one decoded copy of it.
        EXPECT_TRUE(writer::writeWav(folder.file("eight.wav"), writer::makeRamp(100000, 2), 8));
        InstrumentSpec spec;
        spec.groups.push_back(groupOf("eight.wav", 200));
        return spec;
    };
    // Streaming, the largest pool, looped mono zones of one second: the
    // voices' buffers alone are 256 × 2 × 44,102 mono int16 frames (43 MB).
    auto largePool = [](const test::ScratchFolder& folder) {
        EXPECT_TRUE(writer::writeWav(folder.file("loop.wav"), writer::makeRamp(44100, 1)));
        InstrumentSpec spec;
        // Preload 44100 and the largest pool size; looping keeps each voice's buffer at full
        // length.
        spec.settings = writer::defaultInstrumentSettings({ true, true, 44100, MInstrument::kMaxPolyphony });
        spec.groups.push_back(groupOf("loop.wav", 32, looped()));
        return spec;
    };
    // 128 one-key zones, 128 one-velocity zones, then 300 full-range zones.
    auto striped = [](const test::ScratchFolder& folder) {
        EXPECT_TRUE(writer::writeWav(folder.file("s.wav"), writer::makeRamp(10, 1)));
        InstrumentSpec spec;
        writer::GroupSpec group;
        for (int i = 0; i < 128; ++i) {
            MZoneSettings key = writer::defaultZoneSettings();
            // Each zone covers exactly one key. The later zones each cover exactly one velocity,
            // and the last 300 cover the full range.
            key.keyLow = key.keyHigh = i;
            group.zones.push_back({ "s.wav", key });
        }
        for (int i = 0; i < 128; ++i) {
            MZoneSettings velocity = writer::defaultZoneSettings();
            velocity.velocityLow = velocity.velocityHigh = i;
            group.zones.push_back({ "s.wav", velocity });
        }
        // 128 + 128 + 300 = 556 zones, the count the case expects.
        for (int i = 0; i < 300; ++i)
            group.zones.push_back({ "s.wav", writer::defaultZoneSettings() });
        spec.groups.push_back(group);
        return spec;
    };
    // An embedded block whose format is not the instrument's.
    auto mismatch = [](const test::ScratchFolder&) {
        InstrumentSpec spec;
        spec.embedded = true;
        // The instrument is float. Override 2 writes the block as int16, which the loader refuses
        // as a format mismatch.
        spec.settings = writer::defaultInstrumentSettings({ false });
        spec.samples["a"] = writer::makeRamp(100, 1);
        spec.blockFormatOverride = 2;
        spec.groups.push_back(groupOf("a", 1));
        return spec;
    };

    // The size of one zone record, used to set a budget of 100 records when the file needs 200.
    const std::uint64_t zoneBytes = sizeof(MZone);
    // Worked limits: 300 × 1024 = 307,200 bytes is below one 400,000-byte block. 256 × 2 × 44,102
    // × 2 = 45,160,448 bytes exceeds 32 MB (33,554,432).
    const BudgetCase cases[] = {
        { "shared embedded block", sharedBlock, 32 * kMegabyte, Reason::none, 300 },
        { "shared embedded block, budget below the block", sharedBlock, 300 * 1024, Reason::overMemoryBudget, 0, 400000 },
        { "one-frame WAV, longest preload", oneFrameStreaming, 16 * kMegabyte, Reason::none, 200 },
        { "one 8-bit WAV, many zones", sharedWav, 16 * kMegabyte, Reason::none, 200 },
        { "many zones, budget below their records", sharedWav, 100 * zoneBytes, Reason::overMemoryBudget, 0, 200 * zoneBytes },
        { "large streaming pool", largePool, 32 * kMegabyte, Reason::overMemoryBudget, 0, 256ull * 2 * 44102 * 2 },
        { "striped zone map", striped, 64 * kMegabyte, Reason::none, 556 },
        { "block format differs from the instrument's", mismatch, 64 * kMegabyte, Reason::sampleFormatMismatch, 0 },
    };
    for (const BudgetCase& c : cases) {
        SCOPED_TRACE(c.layout);
        test::ScratchFolder folder("budget");
        // The file is written before the budget is lowered, so only loadFromFile runs under the
        // limit.
        const std::string path = test::writeInstrumentFile(folder, "budget.tak", c.build(folder));
        const ScopedBudget budget(c.budget);
        MInstrument instrument;
        const bool loaded = instrument.loadFromFile(path);
        EXPECT_EQ(loaded, c.outcome == Reason::none);
        EXPECT_EQ(instrument.lastLoadFailure().reason, c.outcome);
        if (loaded) {
            EXPECT_EQ(zoneCount(instrument), c.zones);
            // Memory mode must share one decoded copy; streaming mode instead checks that
            // one-frame samples get short preloads.
            if (instrument.settings().diskStreaming == 0) {
                EXPECT_EQ(distinctSampleData(instrument), 1u) << "zones of one sample share one decoded copy";
            } else {
                for (const auto& zone : instrument.groupAt(0)->zones)
                    ASSERT_LE(zone->dataFrames(), 3) << "a one-frame sample needs no longer preload";
            }
        } else {
            // Failed whole: an empty engine with the smallest pool.
            EXPECT_EQ(instrument.groupCount(), 0);
            // A whole failure leaves the instrument empty, with a pool of one voice slot.
            EXPECT_EQ(instrument.voiceSlots().size(), 1u);
            EXPECT_FALSE(instrument.lastLoadFailure().describe().empty());
        }
        // Budget refusals report both what they needed and the limit they met, so the alert can
        // show both.
        if (c.outcome == Reason::overMemoryBudget) {
            EXPECT_GE(instrument.lastLoadFailure().bytesNeeded, c.neededAtLeast);
            EXPECT_EQ(instrument.lastLoadFailure().budgetBytes, c.budget);
        }
    }
}

TEST(InstrumentMemoryBudget, TheDefaultBudgetIsBoundedAndASettingLowersIt)
{
    // The default limit, read before any ScopedBudget is active.
    const std::uint64_t fallback = MMemoryBudget::limit();
    EXPECT_GT(fallback, 0u);
    {
        const ScopedBudget budget(1234);
        EXPECT_EQ(MMemoryBudget::limit(), 1234u);
    }
    EXPECT_EQ(MMemoryBudget::limit(), fallback);
}

// Every engine of the process draws on one budget: a second instrument that
// would pass it fails with the reason the alert shows, and loads once the
// first engine has let its instrument go.
TEST(InstrumentMemoryBudget, TwoEnginesShareTheProcesssBudget)
{
    test::ScratchFolder folder("shared-budget");
    InstrumentSpec spec;
    spec.embedded = true;
    spec.samples["big"] = writer::makeRamp(1000000, 1); // 2 MB of int16 frames
    spec.groups.push_back(groupOf("big", 1));
    const std::string path = test::writeInstrumentFile(folder, "big.tak", spec);
    InstrumentSpec smallSpec = spec;
    smallSpec.samples["big"] = writer::makeRamp(100, 1);
    const std::string smallPath = test::writeInstrumentFile(folder, "small.tak", smallSpec);

    // The limit is the process's current holdings plus 3 MB. That leaves room for one 2 MB sample
    // but not two, whatever else is already loaded.
    const ScopedBudget budget(MMemoryBudget::heldBytes() + 3 * kMegabyte);
    MInstrument first, second;
    ASSERT_TRUE(first.loadFromFile(path));
    EXPECT_GE(first.heldMemoryBytes(), 2000000u);

    EXPECT_FALSE(second.loadFromFile(path));
    const MLoadFailure& failure = second.lastLoadFailure();
    EXPECT_EQ(failure.reason, MLoadFailure::Reason::overMemoryBudget);
    // heldByOthers counts what the first engine holds, which is what the failure message reports.
    EXPECT_EQ(failure.heldByOthers, first.heldMemoryBytes());
    EXPECT_NE(failure.describe().find("other loaded instruments hold"), std::string::npos) << failure.describe();
    // A failed load holds nothing.
    EXPECT_EQ(second.heldMemoryBytes(), 0u);

    // The first engine's next instrument is small: its share shrinks.
    ASSERT_TRUE(first.loadFromFile(smallPath));
    // Loading the small file releases the first instrument's 2 MB, which frees budget for the
    // second engine.
    EXPECT_LT(first.heldMemoryBytes(), kMegabyte);
    EXPECT_TRUE(second.loadFromFile(path));
}

// A tiny file asking for the largest pool and the longest preload: the pool
// is bounded to kMaxPolyphony voices and each stream buffer to what the
// file's only zone (one second) can use, and the instrument plays.
TEST(InstrumentMemoryBudget, ATinyFileAskingForHugePoolAndPreloadGetsTheClampedPool)
{
    test::ScratchFolder folder("clamped");
    InstrumentSpec spec;
    spec.embedded = true;
    // Preload and polyphony are both INT32_MAX; the engine must clamp them while keeping the
    // stored values.
    spec.settings = writer::defaultInstrumentSettings({ true, true, INT32_MAX, INT32_MAX });
    spec.samples["second"] = writer::makeRamp(44100, 1);
    spec.groups.push_back(groupOf("second", 1));
    MInstrument instrument;
    ASSERT_TRUE(instrument.loadFromFile(test::writeInstrumentFile(folder, "huge.tak", spec)));

    ASSERT_EQ(instrument.streamingVoices().size(), static_cast<std::size_t>(MInstrument::kMaxPolyphony));
    EXPECT_EQ(instrument.settings().polyphony, MInstrument::kMaxPolyphony);
    // 44100 + 2 = 44102: the zone's frames plus the two silent frames after them, not INT32_MAX.
    EXPECT_EQ(instrument.settings().preloadFrames, 44100 + 2);
    // The stored values are kept as written, while the values in use are clamped.
    EXPECT_EQ(instrument.settings().storedPolyphony, INT32_MAX);
    EXPECT_EQ(instrument.settings().storedPreloadFrames, INT32_MAX);
    for (const MDSVoice* voice : instrument.streamingVoices())
        ASSERT_EQ(voice->streamBufferFrames(), 44100 + 2);
    // Even with the largest pool, the buffers of 44,102 frames stay under 50 MB.
    EXPECT_LT(instrument.heldMemoryBytes(), 50 * kMegabyte);

    test::sendMidi(instrument, 0x90, 60, 100);
    float peak = 0.0f;
    for (int block = 0; block < 8; ++block)
        for (const auto& channel : test::renderBlock(instrument, 2, 512))
            for (const float sample : channel)
                peak = std::max(peak, std::abs(sample));
    // Any non-zero output shows the clamped pool still plays.
    EXPECT_GT(peak, 0.0f);
}

TEST(InstrumentMemoryBudget, StreamBuffersAreAsWideAsTheWidestZoneNeeds)
{
    test::ScratchFolder folder("widths");
    ASSERT_TRUE(writer::writeWav(folder.file("mono.wav"), writer::makeRamp(1000, 1)));
    ASSERT_TRUE(writer::writeWav(folder.file("stereo.wav"), writer::makeRamp(1000, 2)));
    struct WidthCase {
        std::vector<std::string> samples;
        int channels;
    };
    // Two mono zones need 1 channel per buffer; one stereo zone raises every voice's buffer to 2.
    const WidthCase cases[] = { { { "mono.wav", "mono.wav" }, 1 }, { { "mono.wav", "stereo.wav" }, 2 } };
    for (const WidthCase& c : cases) {
        SCOPED_TRACE(c.channels);
        InstrumentSpec spec;
        // Streaming, 16-bit, preload 4096, 3 voices.
        spec.settings = writer::defaultInstrumentSettings({ true, true, 4096, 3 });
        writer::GroupSpec group;
        for (const std::string& sample : c.samples)
            group.zones.push_back({ sample, looped() });
        spec.groups.push_back(group);
        MInstrument instrument;
        ASSERT_TRUE(instrument.loadFromFile(test::writeInstrumentFile(folder, "widths.tak", spec)));
        ASSERT_EQ(instrument.streamingVoices().size(), 3u);
        for (const MDSVoice* voice : instrument.streamingVoices())
            EXPECT_EQ(voice->streamBufferChannels(), c.channels);
    }
}
