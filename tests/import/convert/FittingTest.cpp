// Region sets fitted, written and loaded by the engine's own reader: the
// groups and zones the engine plays are what the regions ask for, and what
// it cannot play is reported.
#include "ConvertFixtures.h"
#include "import/convert/ConvertSource.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using kovwin::importer::Region;
using kovwin::importer::RegionLoop;
using kovwin::importer::RegionTrigger;
using kovwin::test::taggedRegion;

// Both samples are this long; the past-the-end case sets an offset of exactly this many frames.
constexpr std::int64_t kFrames = 1000;
// These indices match the order in which the test pushes the two samples into the source.
constexpr int kLoopedSample = 0;   // loop 100 .. 900
constexpr int kUnloopedSample = 1;

// The region is taken by value, so the change edits a copy and a case can build a variant inline.
Region with(Region r, const std::function<void(Region&)>& change)
{
    change(r);
    return r;
}

// Holds references that stay valid only during the expect call. group() dereferences groupAt
// without a check, so a case asserts groupCount before reaching past it; zone() uses at() and
// throws on a missing zone.
struct Loaded {
    const MInstrument& engine;
    const std::vector<std::string>& remarks;

    const MGroup& group(int g) const { return *engine.groupAt(g); }
    const MZoneSettings& zone(int g, int z) const { return group(g).zones.at(static_cast<std::size_t>(z))->settings; }
    int zoneCount(int g) const { return static_cast<int>(group(g).zones.size()); }
    // Matches a substring of any warning, so a case names only the distinctive part of a remark.
    bool remarked(const std::string& text) const
    {
        return std::any_of(remarks.begin(), remarks.end(), [&](const std::string& r) { return r.find(text) != std::string::npos; });
    }
};

struct FitCase {
    const char* name;
    std::vector<Region> regions;
    std::function<void(const Loaded&)> expect;
};

// Lets googletest show the case's name when a parameter is printed.
void PrintTo(const FitCase& c, std::ostream* os)
{
    *os << c.name;
}

// Reads the tag back from the zone's fine tune; a null pick gives -1 so a missing zone shows up in
// a played list.
int tagOf(const MZone* zone)
{
    return zone == nullptr ? -1 : static_cast<int>(zone->settings.fineTune);
}

class Fitting : public testing::TestWithParam<FitCase> {};

// Builds a source with the looped sample at 0 and the plain one at 1, converts the case's regions
// into one instrument under a temporary folder, loads the written file with the engine's reader
// and hands engine and warnings to the case's checks.
TEST_P(Fitting, TheEnginePlaysWhatTheRegionsAskFor)
{
    const FitCase& c = GetParam();
    kovwin::importer::ImportSource source;
    source.name = "Fit";
    source.samples.push_back(kovwin::test::patternSample("looped", kFrames, 1, 16, 100, 900));
    source.samples.push_back(kovwin::test::patternSample("plain", kFrames));
    kovwin::importer::ImportedInstrument instrument;
    instrument.name = "Fit";
    instrument.regions = c.regions;
    source.instruments.push_back(instrument);

    kovwin::test::TempDirectory out;
    kovwin::importer::ImportOptions options;
    options.outFolder = out.path();
    // The source path only names the import; the output lands under options.outFolder.
    const auto result = kovwin::importer::convertSource(source, out.file("Fit.sfz"), options);
    ASSERT_TRUE(result.ok) << result.reason;
    ASSERT_EQ(result.instruments.size(), 1u);
    const auto engine = kovwin::test::loadInstrument(result.instruments[0]);
    ASSERT_NE(engine, nullptr);
    c.expect(Loaded { *engine, result.report.warnings });
}

Region velocityLayer(int tag, int low, int high)
{
    return with(taggedRegion(tag), [&](Region& r) { r.velocityLow = low; r.velocityHigh = high; });
}

Region inSequence(int tag, int position)
{
    return with(taggedRegion(tag), [&](Region& r) { r.sequenceLength = 3; r.sequencePosition = position; });
}

Region randomIn(int tag, double low, double high)
{
    return with(taggedRegion(tag), [&](Region& r) { r.randomLow = low; r.randomHigh = high; });
}

Region switchedBy(int tag, int key)
{
    // Switch keys span 24 .. 26 with 25 as the default; key is the switch this region answers to.
    return with(taggedRegion(tag), [&](Region& r) { r.switchLow = 24; r.switchHigh = 26; r.switchLast = key; r.switchDefault = 25; });
}

Region choke(int tag, int group, int offBy)
{
    // The region belongs to choke group group and is silenced by group offBy; 0 means none.
    return with(taggedRegion(tag), [&](Region& r) { r.chokeGroup = group; r.offBy = offBy; });
}

// The tag is always 1 here; the cases give start and end only together with
// RegionLoop::continuous.
Region looping(int sample, RegionLoop loop, std::int64_t start = -1, std::int64_t end = -1)
{
    return with(taggedRegion(1, sample), [&](Region& r) { r.loop = loop; r.loopStart = start; r.loopEnd = end; });
}

// Each case lists regions and what the loaded engine must show; remarks are the warnings of the
// conversion report.
const FitCase kCases[] = {
    { "velocity layers share one group that plays every zone of a cell",
        { velocityLayer(1, 1, 64), velocityLayer(2, 65, 127) },
        [](const Loaded& l) {
            ASSERT_EQ(l.engine.groupCount(), 1);
            EXPECT_EQ(l.group(0).settings.playMode, codeOf(PlayMode::stack));
            EXPECT_EQ(l.group(0).settings.triggerType, codeOf(TriggerType::always));
            ASSERT_EQ(l.zoneCount(0), 2);
            EXPECT_EQ(l.zone(0, 0).velocityHigh, 64);
            EXPECT_EQ(l.zone(0, 1).velocityLow, 65);
            EXPECT_TRUE(l.remarks.empty());
        } },
    { "a round robin plays its sequence from the first position on",
        { inSequence(3, 3), inSequence(1, 1), inSequence(2, 2) },
        [](const Loaded& l) {
            // The regions are given as positions 3, 1, 2, yet picking must follow
            // sequencePosition: 1, 2, 3 and then wrap to 1 on the fourth note.
            ASSERT_EQ(l.engine.groupCount(), 1);
            EXPECT_EQ(l.group(0).settings.playMode, codeOf(PlayMode::roundRobin));
            MGroup& g = *l.engine.groupAt(0);
            std::vector<int> played;
            for (int i = 0; i < 4; ++i)
                played.push_back(tagOf(g.pickZone(60, 100)));
            EXPECT_EQ(played, (std::vector<int> { 1, 2, 3, 1 }));
        } },
    { "random ranges of equal width become a random group apart from the rest",
        { randomIn(1, 0.0, 0.5), randomIn(2, 0.5, 1.0), taggedRegion(3) },
        [](const Loaded& l) {
            // Two ranges of width 0.5 each form the random group; region 3 has no random range and
            // stays in a stack group of its own.
            ASSERT_EQ(l.engine.groupCount(), 2);
            EXPECT_EQ(l.group(0).settings.playMode, codeOf(PlayMode::totalRandom));
            EXPECT_EQ(l.zoneCount(0), 2);
            EXPECT_EQ(l.group(1).settings.playMode, codeOf(PlayMode::stack));
            EXPECT_FALSE(l.remarked("unequal chance"));
        } },
    { "random ranges of unequal width are reported",
        { randomIn(1, 0.0, 0.2), randomIn(2, 0.2, 1.0) },
        [](const Loaded& l) { EXPECT_TRUE(l.remarked("unequal chance")); } },
    { "key switches become groups switched by their keys, the default one active",
        { switchedBy(1, 24), switchedBy(2, 25), taggedRegion(3) },
        [](const Loaded& l) {
            // One group per switch key in the order given, then a plain group; only the default
            // switch 25 and the plain group start active.
            ASSERT_EQ(l.engine.groupCount(), 3);
            EXPECT_EQ(l.group(0).settings.triggerType, codeOf(TriggerType::keySwitch));
            EXPECT_EQ(l.group(0).settings.triggerKey, 24);
            EXPECT_FALSE(l.engine.isGroupActive(&l.group(0)));
            EXPECT_EQ(l.group(1).settings.triggerKey, 25);
            EXPECT_TRUE(l.engine.isGroupActive(&l.group(1)));
            EXPECT_EQ(l.group(2).settings.triggerType, codeOf(TriggerType::always));
            EXPECT_TRUE(l.engine.isGroupActive(&l.group(2)));
        } },
    { "release regions get a group that plays at note-off",
        { taggedRegion(1), with(taggedRegion(2), [](Region& r) { r.trigger = RegionTrigger::release; }) },
        [](const Loaded& l) {
            ASSERT_EQ(l.engine.groupCount(), 2);
            EXPECT_EQ(l.group(0).settings.releaseTrigger, 0);
            EXPECT_EQ(l.group(1).settings.releaseTrigger, 1);
            // The release group holds the zone tagged 2, not the plain one.
            EXPECT_EQ(tagOf(l.group(1).zones[0].get()), 2);
        } },
    { "a one-way choke becomes the engine's mutual choke and is reported",
        { choke(1, 1, 0), choke(2, 2, 1), taggedRegion(3) },
        [](const Loaded& l) {
            // Group 2 is silenced by group 1 only; the engine's choke works both ways, so zones 0
            // and 1 share a non-zero choke group, the unrelated zone 2 has none, and both source
            // groups are named in the remark.
            EXPECT_NE(l.zone(0, 0).chokeGroup, 0);
            EXPECT_EQ(l.zone(0, 1).chokeGroup, l.zone(0, 0).chokeGroup);
            EXPECT_EQ(l.zone(0, 2).chokeGroup, 0);
            EXPECT_TRUE(l.remarked("choke groups 1, 2"));
        } },
    { "a group that silences itself maps exactly",
        { choke(1, 7, 7), choke(2, 8, 8) },
        [](const Loaded& l) {
            // Each group silences only itself, which the engine's choke gives exactly: two
            // different non-zero groups and no remark.
            EXPECT_NE(l.zone(0, 0).chokeGroup, 0);
            EXPECT_NE(l.zone(0, 1).chokeGroup, 0);
            EXPECT_NE(l.zone(0, 0).chokeGroup, l.zone(0, 1).chokeGroup);
            EXPECT_TRUE(l.remarks.empty());
        } },
    { "no key tracking plays at a fixed pitch, no velocity tracking ignores velocity",
        { with(taggedRegion(1), [](Region& r) { r.keyTrackCents = 0; r.velocityTrack = 0; }),
          with(taggedRegion(2), [](Region& r) { r.keyTrackCents = 50; r.velocityTrack = 0.5; }) },
        [](const Loaded& l) {
            // Tracking of 0 maps exactly to fixed pitch and ignored velocity; the partial values
            // 50 cents and 0.5 map to neither and are reported.
            EXPECT_EQ(l.zone(0, 0).fixedPitch, 1);
            EXPECT_EQ(l.zone(0, 0).ignoreVelocity, 1);
            EXPECT_EQ(l.zone(0, 1).fixedPitch, 0);
            EXPECT_EQ(l.zone(0, 1).ignoreVelocity, 0);
            EXPECT_TRUE(l.remarked("key tracking"));
            EXPECT_TRUE(l.remarked("velocity tracking"));
        } },
    { "ranges, root, tune, level, pan and the played part reach the zone",
        { with(taggedRegion(1250), [](Region& r) {
            // The tag 1250 doubles as the tune, so fineTune must read back 1250 cents.
            r.keyLow = 40; r.keyHigh = 50; r.rootKey = 45; r.volumeDb = -6; r.pan = -0.5; r.offset = 100; r.end = 500; }) },
        [](const Loaded& l) {
            const MZoneSettings& z = l.zone(0, 0);
            EXPECT_EQ(z.keyLow, 40);
            EXPECT_EQ(z.keyHigh, 50);
            EXPECT_EQ(z.rootKey, 45);
            EXPECT_FLOAT_EQ(z.fineTune, 1250.0f);
            EXPECT_FLOAT_EQ(z.volume, -6.0f);
            EXPECT_FLOAT_EQ(z.pan, -0.5f);
            EXPECT_EQ(z.start, 100u);
            EXPECT_EQ(z.end, 500u);
        } },
    { "the envelope's times and level reach the zone; a hold slows the decay; a delay is reported",
        { with(taggedRegion(1), [](Region& r) {
            r.envelope.attack = 0.25; r.envelope.decay = 0.5; r.envelope.sustain = 0.5; r.envelope.release = 1.5;
            r.envelope.delay = 0.2; }),
          with(taggedRegion(2), [](Region& r) { r.envelope.decay = 0.5; r.envelope.sustain = 0.5; r.envelope.hold = 0.1; }),
          with(taggedRegion(3), [](Region& r) { r.envelope.hold = 0.1; }) },
        [](const Loaded& l) {
            const MZoneSettings& z = l.zone(0, 0);
            // Times arrive in seconds and reach the zone in milliseconds: 0.25 s becomes 250.
            EXPECT_FLOAT_EQ(z.attack, 250.0f);
            EXPECT_FLOAT_EQ(z.decay, 500.0f);
            // A linear sustain of 0.5 becomes 20 * log10(0.5) = -6.0206 dB.
            EXPECT_NEAR(z.sustain, -6.0206f, 1e-3);
            EXPECT_FLOAT_EQ(z.release, 1500.0f);
            EXPECT_TRUE(l.remarked("envelope delay not imported (1 region)"));
            // A hold of 0.1 s before a 0.5 s decay becomes a 600 ms decay.
            EXPECT_FLOAT_EQ(l.zone(0, 1).decay, 600.0f);
            // A hold at full level before no decay changes nothing.
            EXPECT_EQ(l.zone(0, 2).decay, 0.0f);
            EXPECT_TRUE(l.remarked("hold folded into a slower decay (1 region)"));
        } },
    { "a decay given as the time of a 100 dB fall falls at that rate, the hold folded in",
        { with(taggedRegion(1), [](Region& r) { r.envelope.decay = 0.5; r.envelope.decayFallDb = 100; r.envelope.sustain = 0; }),
          with(taggedRegion(2), [](Region& r) {
              r.envelope.decay = 0.5; r.envelope.decayFallDb = 100; r.envelope.sustain = 0; r.envelope.hold = 0.1; }) },
        [](const Loaded& l) {
            // The engine's exponential falls 8.69 dB per time constant.
            EXPECT_NEAR(l.zone(0, 0).decay, 500.0 * 8.6859 / 100.0, 0.01);
            // 10 dB down after the 0.1 s hold and the 0.05 s the decay takes for them.
            EXPECT_NEAR(l.zone(0, 1).decay * 10.0 / 8.6859, 150.0, 0.01);
        } },
    { "loops: the sample's own, none, one shot, given points, loop until release",
        { looping(kLoopedSample, RegionLoop::sampleDefault), looping(kUnloopedSample, RegionLoop::sampleDefault),
          looping(kLoopedSample, RegionLoop::none), looping(kLoopedSample, RegionLoop::oneShot),
          looping(kUnloopedSample, RegionLoop::continuous, 200, 400), looping(kLoopedSample, RegionLoop::sustain) },
        [](const Loaded& l) {
            // Zones keep the order of the regions: the sample's own loop on the looped sample
            // reads 100 .. 900, on the plain one it gives none, given points 200 .. 400 apply even
            // to the plain sample, and a loop until release becomes a plain loop with a remark.
            ASSERT_EQ(l.zoneCount(0), 6);
            EXPECT_EQ(l.zone(0, 0).loopMode, codeOf(LoopMode::loop));
            EXPECT_EQ(l.zone(0, 0).loopStart, 100u);
            EXPECT_EQ(l.zone(0, 0).loopEnd, 900u);
            EXPECT_EQ(l.zone(0, 1).loopMode, codeOf(LoopMode::none));
            EXPECT_EQ(l.zone(0, 2).loopMode, codeOf(LoopMode::none));
            EXPECT_EQ(l.zone(0, 3).loopMode, codeOf(LoopMode::oneShot));
            EXPECT_EQ(l.zone(0, 4).loopMode, codeOf(LoopMode::loop));
            EXPECT_EQ(l.zone(0, 4).loopStart, 200u);
            EXPECT_EQ(l.zone(0, 4).loopEnd, 400u);
            EXPECT_EQ(l.zone(0, 5).loopMode, codeOf(LoopMode::loop));
            EXPECT_TRUE(l.remarked("through the release"));
        } },
    { "a loop outside the sample plays without one; regions nothing plays are left out",
        { looping(kUnloopedSample, RegionLoop::continuous, 500, 5000),
          with(taggedRegion(2), [](Region& r) { r.keyLow = 80; r.keyHigh = 70; }),
          with(taggedRegion(3), [](Region& r) { r.offset = kFrames; }),
          with(taggedRegion(4), [](Region& r) { r.sample.decoded = 9; }) },
        [](const Loaded& l) {
            // Of four regions only the first survives: its loop 500 .. 5000 runs past the 1000
            // frames, and the others have an empty key range, an offset at the sample's end and
            // the missing decoded sample 9.
            ASSERT_EQ(l.zoneCount(0), 1);
            EXPECT_EQ(l.zone(0, 0).loopMode, codeOf(LoopMode::none));
            EXPECT_TRUE(l.remarked("loop outside"));
            EXPECT_TRUE(l.remarked("no key or velocity"));
            EXPECT_TRUE(l.remarked("past the end"));
            EXPECT_TRUE(l.remarked("does not have"));
        } },
    { "polyphony becomes the instrument's, within the engine's limit",
        { with(taggedRegion(1), [](Region& r) { r.polyphony = 300; }) },
        [](const Loaded& l) {
            // 300 voices are clamped to the engine's limit of 256, with a remark.
            EXPECT_EQ(l.engine.settings().polyphony, 256);
            EXPECT_TRUE(l.remarked("limited to 256"));
        } },
};

// Each entry of kCases runs as its own instance of the fitting test.
INSTANTIATE_TEST_SUITE_P(RegionSets, Fitting, testing::ValuesIn(kCases));

} // namespace
