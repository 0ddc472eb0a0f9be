// How preset and instrument zones combine into regions, and how each value
// of the format reaches the region.
#include "import/soundfont/SoundFontFixture.h"

#include <cmath>

namespace kovwin::test::soundfont {
namespace {

using importer::Region;
using importer::RegionLoop;

// One sample on one instrument zone and one preset zone, each with the
// generators given (the targets are added).
SoundFontSpec oneZone(std::vector<GeneratorEntry> presetGenerators, std::vector<GeneratorEntry> instrumentGenerators,
    std::vector<GeneratorEntry> presetGlobal = {}, std::vector<GeneratorEntry> instrumentGlobal = {})
{
    // Pitch 69 and correction -7 make the defaults visible: an untouched region has root key 69
    // and a tune of -7 cents.
    SoundFontSpec spec = sineSoundFont();
    spec.samples[0].originalPitch = 69;
    spec.samples[0].pitchCorrection = -7;
    auto& instrument = spec.instruments[0];
    instrument.zones.clear();
    // A global zone has no target, so it goes first and only when generators are given. The target
    // is appended last to each local zone's list.
    if (!instrumentGlobal.empty())
        instrument.zones.push_back(zone(instrumentGlobal));
    instrumentGenerators.push_back(gen(Generator::sampleID, 0));
    instrument.zones.push_back(zone(instrumentGenerators));
    auto& preset = spec.presets[0];
    preset.zones.clear();
    if (!presetGlobal.empty())
        preset.zones.push_back(zone(presetGlobal));
    presetGenerators.push_back(gen(Generator::instrument, 0));
    preset.zones.push_back(zone(presetGenerators));
    return spec;
}

class SoundFontZones : public SoundFontTest {
protected:
    // Reads spec and returns its single region. It returns an empty Region and records a failure
    // when the read fails or yields any other shape.
    Region onlyRegion(const SoundFontSpec& spec)
    {
        const auto result = read(spec);
        EXPECT_TRUE(result.ok) << result.reason;
        if (!result.ok || result.source.instruments.size() != 1 || result.source.instruments[0].regions.size() != 1) {
            ADD_FAILURE() << "expected one instrument of one region";
            return {};
        }
        return result.source.instruments[0].regions[0];
    }
};

TEST_F(SoundFontZones, APresetAddsToTheInstrumentAndIntersectsItsRanges)
{
    // Expected values after combining: tune in cents, volume in dB, pan from -1 to 1, and key and
    // velocity bounds.
    struct Case {
        const char* what;
        std::vector<GeneratorEntry> preset, instrument, presetGlobal, instrumentGlobal;
        double tuneCents, volumeDb, pan;
        int keyLow, keyHigh, velocityLow, velocityHigh;
    };
    // Worked sums: coarse 2 - 1 = 1 semitone plus fine 10 + 5 gives 100 + 15, less the sample's 7.
    // Attenuation 60 + 40 = 100 reads as -4.0 dB, and 30 as -1.2. Pan 100 - 350 = -250 reads as
    // -0.5, and 500 as 1.0. Keys [40, 80] meet [60, 100] in [60, 80].
    const Case cases[] = {
        {"defaults", {}, {}, {}, {}, -7, 0, 0, 0, 127, 1, 127},
        {"preset tune adds to instrument tune", {gen(Generator::coarseTune, 2), gen(Generator::fineTune, 10)},
            {gen(Generator::coarseTune, -1), gen(Generator::fineTune, 5)}, {}, {}, 100 + 15 - 7, 0, 0, 0, 127, 1, 127},
        {"attenuation and pan add", {gen(Generator::initialAttenuation, 60), gen(Generator::pan, 100)},
            {gen(Generator::initialAttenuation, 40), gen(Generator::pan, -350)}, {}, {}, -7, -4.0, -0.5, 0, 127, 1, 127},
        {"ranges intersect", {range(Generator::keyRange, 40, 80), range(Generator::velRange, 0, 100)},
            {range(Generator::keyRange, 60, 100), range(Generator::velRange, 50, 127)}, {}, {}, -7, 0, 0, 60, 80, 50, 100},
        {"global zones give what a zone does not say", {}, {gen(Generator::fineTune, 3)},
            {range(Generator::keyRange, 10, 20), gen(Generator::coarseTune, 1)},
            {gen(Generator::fineTune, 50), gen(Generator::initialAttenuation, 30)}, 100 + 3 - 7, -1.2, 0, 10, 20, 1, 127},
        {"a zone's own value replaces its global one", {gen(Generator::coarseTune, -2)}, {},
            {gen(Generator::coarseTune, 5)}, {gen(Generator::pan, 500)}, -200 - 7, 0, 1.0, 0, 127, 1, 127},
        {"a preset may not set the root key, modes or class", {gen(Generator::overridingRootKey, 30),
            gen(Generator::sampleModes, 1), gen(Generator::exclusiveClass, 4), gen(Generator::startAddrsOffset, 5)},
            {}, {}, {}, -7, 0, 0, 0, 127, 1, 127},
        {"a key range not first is ignored", {gen(Generator::pan, 0), range(Generator::keyRange, 40, 50)}, {}, {}, {},
            -7, 0, 0, 0, 127, 1, 127},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Region region = onlyRegion(oneZone(c.preset, c.instrument, c.presetGlobal, c.instrumentGlobal));
        EXPECT_DOUBLE_EQ(region.tuneCents, c.tuneCents);
        EXPECT_NEAR(region.volumeDb, c.volumeDb, 1e-9);
        EXPECT_DOUBLE_EQ(region.pan, c.pan);
        // No case sets root key, loop, exclusive class or offsets on the instrument, so these stay
        // at their defaults; the preset-only case shows a preset cannot move them.
        EXPECT_EQ(region.rootKey, 69);
        EXPECT_EQ(region.loop, RegionLoop::none);
        EXPECT_EQ(region.chokeGroup, 0);
        EXPECT_EQ(region.offset, 0);
        EXPECT_EQ(std::make_pair(region.keyLow, region.keyHigh), std::make_pair(c.keyLow, c.keyHigh));
        EXPECT_EQ(std::make_pair(region.velocityLow, region.velocityHigh), std::make_pair(c.velocityLow, c.velocityHigh));
    }
}

TEST_F(SoundFontZones, AnInstrumentZoneOutsideThePresetZonesRangesIsLeftOut)
{
    // Preset keys [0, 40] and instrument keys [41, 127] share no key, so no region is made, yet
    // the read still succeeds.
    const auto result = read(oneZone({range(Generator::keyRange, 0, 40)}, {range(Generator::keyRange, 41, 127)}));
    ASSERT_TRUE(result.ok) << result.reason;
    EXPECT_TRUE(result.source.instruments.at(0).regions.empty());
}

TEST_F(SoundFontZones, RootKeyScaleTuningAndExclusiveClass)
{
    // Scale tuning adds across levels: 20 + 50 = 70 cents per key. Exclusive class 3 sets both
    // chokeGroup and offBy to 3.
    const Region overridden = onlyRegion(oneZone({gen(Generator::scaleTuning, 20)},
        {gen(Generator::overridingRootKey, 48), gen(Generator::scaleTuning, 50), gen(Generator::exclusiveClass, 3)}));
    EXPECT_EQ(overridden.rootKey, 48);
    EXPECT_DOUBLE_EQ(overridden.keyTrackCents, 70);
    EXPECT_EQ(overridden.chokeGroup, 3);
    EXPECT_EQ(overridden.offBy, 3);

    SoundFontSpec unpitched = oneZone({}, {});
    // An original pitch of 255 gives no root key, and the region falls back to 60.
    unpitched.samples[0].originalPitch = 255;
    EXPECT_EQ(onlyRegion(unpitched).rootKey, 60);
}

TEST_F(SoundFontZones, VolumeEnvelopeInSecondsAndSustainLevel)
{
    // Times are 2^(timecents / 1200) seconds: -1200 is 0.5 s, preset 1200 plus instrument 0 is 2
    // s, and 2400 is 4 s. Sustain 200 centibels is 20 dB down, an amplitude of 0.1. Release 32000
    // is held to 8000 timecents.
    const Region region = onlyRegion(oneZone({gen(Generator::attackVolEnv, 1200)},
        {gen(Generator::delayVolEnv, -1200), gen(Generator::attackVolEnv, 0), gen(Generator::holdVolEnv, -12000),
            gen(Generator::decayVolEnv, 2400), gen(Generator::sustainVolEnv, 200), gen(Generator::releaseVolEnv, 32000)}));
    const auto& e = region.envelope;
    EXPECT_NEAR(e.delay, 0.5, 1e-9);
    EXPECT_NEAR(e.attack, 2.0, 1e-9); // 0 + 1200 timecents
    EXPECT_EQ(e.hold, 0.0); // the floor: none
    EXPECT_NEAR(e.decay, 4.0, 1e-9);
    EXPECT_NEAR(e.sustain, 0.1, 1e-9); // 20 dB down
    EXPECT_NEAR(e.release, std::exp2(8000 / 1200.0), 1e-6); // the format's longest
}

TEST_F(SoundFontZones, SampleModesOffsetsAndLoops)
{
    // The sine is 2000 points, its own loop [1000, 2000).
    struct Case {
        const char* what;
        std::vector<GeneratorEntry> instrument;
        RegionLoop loop;
        std::int64_t offset, end, loopStart, loopEnd;
        bool reported;
    };
    // Traced on the 2000-point sine, fine offsets give start 10, end 2000 - 100 = 1900, and loop
    // 1000 + 50 = 1050 to 2000 - 200 = 1800. A coarse step is 32768 points, so a loop start of
    // 1000 - 32768 is clamped to 0 and reported. A loop end at 2500 is pulled back to 2000. A
    // start 65536 points in becomes 1999, the last point, without a warning.
    const Case cases[] = {
        {"mode 0 plays without a loop", {gen(Generator::sampleModes, 0)}, RegionLoop::none, 0, 2000, -1, -1, false},
        {"mode 1 loops on", {gen(Generator::sampleModes, 1)}, RegionLoop::continuous, 0, 2000, 1000, 2000, false},
        {"mode 2 is no loop", {gen(Generator::sampleModes, 2)}, RegionLoop::none, 0, 2000, -1, -1, false},
        {"mode 3 loops until release", {gen(Generator::sampleModes, 3)}, RegionLoop::sustain, 0, 2000, 1000, 2000, false},
        {"fine offsets move start, end and loop",
            {gen(Generator::sampleModes, 1), gen(Generator::startAddrsOffset, 10), gen(Generator::endAddrsOffset, -100),
                gen(Generator::startloopAddrsOffset, 50), gen(Generator::endloopAddrsOffset, -200)},
            RegionLoop::continuous, 10, 1900, 1050, 1800, false},
        {"coarse offsets count 32768 points",
            {gen(Generator::sampleModes, 1), gen(Generator::startloopAddrsCoarseOffset, -1)},
            RegionLoop::continuous, 0, 2000, 0, 2000, true},
        {"a loop past the end is pulled in", {gen(Generator::sampleModes, 3), gen(Generator::endloopAddrsOffset, 500)},
            RegionLoop::sustain, 0, 2000, 1000, 2000, true},
        {"a loop wholly outside plays without one",
            {gen(Generator::sampleModes, 1), gen(Generator::startloopAddrsOffset, 5000), gen(Generator::endloopAddrsOffset, 6000)},
            RegionLoop::none, 0, 2000, -1, -1, true},
        {"a start past the end stays inside", {gen(Generator::startAddrsCoarseOffset, 2)}, RegionLoop::none, 1999, 2000, -1, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto result = read(oneZone({}, c.instrument));
        ASSERT_TRUE(result.ok) << result.reason;
        const Region& region = result.source.instruments.at(0).regions.at(0);
        EXPECT_EQ(region.loop, c.loop);
        EXPECT_EQ(region.offset, c.offset);
        EXPECT_EQ(region.end, c.end);
        // Loop bounds have no meaning when the region does not loop, so cases expecting none skip
        // this check.
        if (c.loop != RegionLoop::none) {
            EXPECT_EQ(region.loopStart, c.loopStart);
            EXPECT_EQ(region.loopEnd, c.loopEnd);
        }
        // A warning is expected exactly when an offset had to be clamped or the loop dropped.
        EXPECT_EQ(!result.source.report.warnings.empty(), c.reported);
    }
}

TEST_F(SoundFontZones, WhatAnInstrumentCannotHoldIsCountedByName)
{
    // initialFilterFc appears in the preset zone and in the preset global zone, so it is counted
    // twice; each other unsupported generator is counted once.
    SoundFontSpec spec = oneZone({gen(Generator::initialFilterFc, 8000), gen(Generator::vibLfoToPitch, 20)},
        {gen(Generator::initialFilterQ, 30), gen(Generator::reverbEffectsSend, 200), gen(Generator::keynum, 60)},
        {gen(Generator::initialFilterFc, 9000)});
    // One default modulator (velocity to attenuation), which is not counted, and one of our own.
    spec.instruments[0].zones[0].modulators = {{0x0502, 48, 960, 0, 0}, {0x0081, 8, 1200, 0, 0}};
    const auto result = read(spec);
    ASSERT_TRUE(result.ok) << result.reason;
    // The second modulator is counted under the name of its destination. Unsupported values do not
    // stop the region from being made.
    const std::map<std::string, int> expected = {{"initialFilterFc", 2}, {"vibLfoToPitch", 1}, {"initialFilterQ", 1},
        {"reverbEffectsSend", 1}, {"keynum", 1}, {"modulator to initialFilterFc", 1}};
    EXPECT_EQ(result.source.report.unsupported, expected);
    EXPECT_EQ(result.source.instruments.at(0).regions.size(), 1u);
}

} // namespace
} // namespace kovwin::test::soundfont
