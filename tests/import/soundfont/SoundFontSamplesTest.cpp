// Samples read from the file on demand: mono, stereo from linked samples,
// 24-bit, shared between presets; and the presets listed and chosen.
#include "import/soundfont/SoundFontFixture.h"

namespace kovwin::test::soundfont {
namespace {

using importer::DecodedSample;

// Gives count values from first in equal steps: ramp(3, 10, -2) is 10, 8, 6. Every point differs,
// so a read of the wrong frame or channel shows.
std::vector<std::int32_t> ramp(int count, int first, int step)
{
    std::vector<std::int32_t> points;
    for (int i = 0; i < count; ++i)
        points.push_back(first + i * step);
    return points;
}

std::vector<std::int32_t> frames(const DecodedSample& sample, std::int64_t first, std::int64_t count)
{
    // Space for count frames of every channel, since reads return frames interleaved.
    std::vector<std::int32_t> out(static_cast<std::size_t>(count * sample.channels));
    EXPECT_TRUE(sample.source->read(first, count, out.data()));
    return out;
}

// Two presets on one instrument whose zones play a left and a right sample
// (linked to each other), and a mono one on the upper keys.
SoundFontSpec stereoSoundFont(bool wide)
{
    // In the 24-bit build, values are scaled by 256 to use the wider range, and the left step
    // gains 1 so its low bytes vary. A read that dropped the 'sm24' bytes would then differ from
    // the expected points.
    const int scale = wide ? 256 : 1;
    SoundFontSpec spec;
    spec.wide = wide;
    // Fields follow SampleEntry: loop [100, 200), rate, original pitch, pitch correction, link and
    // type. Left (type 4) and right (type 2) name each other by index as their link.
    SampleEntry left{"left", ramp(300, -1000 * scale, 3 * scale + (wide ? 1 : 0)), 100, 200, 32000, 62, 5, 1, 4};
    SampleEntry right{"right", ramp(300, 2000 * scale, -scale), 100, 200, 32000, 62, 5, 0, 2};
    SampleEntry mono{"mono", ramp(100, -7 * scale, 1), 10, 90, 22050, 80, 0, 0, 1};
    spec.samples = {left, right, mono};
    spec.instruments.push_back({"both", {
        zone({range(Generator::keyRange, 0, 70), gen(Generator::pan, -500), gen(Generator::sampleModes, 1), gen(Generator::sampleID, 0)}),
        zone({range(Generator::keyRange, 0, 70), gen(Generator::pan, 500), gen(Generator::sampleModes, 1), gen(Generator::sampleID, 1)}),
        zone({range(Generator::keyRange, 71, 127), gen(Generator::sampleID, 2)}),
    }});
    spec.presets.push_back({"First", 3, 0, {zone({gen(Generator::instrument, 0)})}});
    spec.presets.push_back({"Second", 4, 128, {zone({gen(Generator::coarseTune, 1), gen(Generator::instrument, 0)})}});
    return spec;
}

using SoundFontSamples = SoundFontTest;

TEST_F(SoundFontSamples, LinkedSamplesPlayAsOneStereoSampleSharedByThePresets)
{
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "24-bit" : "16-bit");
        const SoundFontSpec spec = stereoSoundFont(wide);
        const auto result = read(spec);
        ASSERT_TRUE(result.ok) << result.reason;
        const auto& source = result.source;
        // Left and right merge into one two-channel sample that both presets share, so only two
        // decoded samples are expected.
        ASSERT_EQ(source.samples.size(), 2u) << "one stereo and one mono sample, each written once";
        ASSERT_EQ(source.instruments.size(), 2u);
        for (const auto& instrument : source.instruments) {
            ASSERT_EQ(instrument.regions.size(), 2u);
            EXPECT_EQ(instrument.regions[0].sample.decoded, 0);
            // The halves' pans of -500 and +500 do not reach the merged region, whose pan is 0,
            // while the region keeps the loop start of 100.
            EXPECT_EQ(instrument.regions[0].pan, 0.0);
            EXPECT_EQ(instrument.regions[0].loopStart, 100);
            EXPECT_EQ(instrument.regions[1].sample.decoded, 1);
        }
        const DecodedSample& stereo = source.samples[0];
        EXPECT_EQ(stereo.channels, 2);
        EXPECT_EQ(stereo.frames, 300);
        EXPECT_EQ(stereo.bitsPerSample, wide ? 24 : 16);
        EXPECT_EQ(stereo.sampleRate, 32000);
        EXPECT_TRUE(stereo.hasLoop);
        EXPECT_EQ(std::make_pair(stereo.loopStart, stereo.loopEnd), std::make_pair(std::int64_t{100}, std::int64_t{200}));
        EXPECT_EQ(stereo.originalKey, 62);
        EXPECT_EQ(stereo.pitchCorrectionCents, 5);
        // Frames 298 and 299 are the last two; they arrive interleaved as left, right, left,
        // right.
        const auto read = frames(stereo, 298, 2);
        const std::vector<std::int32_t> expected = {spec.samples[0].points[298], spec.samples[1].points[298],
            spec.samples[0].points[299], spec.samples[1].points[299]};
        EXPECT_EQ(read, expected);
        const DecodedSample& mono = source.samples[1];
        EXPECT_EQ(mono.channels, 1);
        EXPECT_EQ(frames(mono, 0, 100), spec.samples[2].points);
        std::int32_t beyond[4];
        // Frame 99 is the mono sample's last, so two frames from it run past the end, and a
        // negative start is refused as well.
        EXPECT_FALSE(mono.source->read(99, 2, beyond));
        EXPECT_FALSE(mono.source->read(-1, 1, beyond));
    }
}

TEST_F(SoundFontSamples, AStereoHalfWithoutItsPartnerPlaysAlone)
{
    SoundFontSpec spec = stereoSoundFont(false);
    spec.instruments[0].zones.erase(spec.instruments[0].zones.begin() + 1);
    const auto result = read(spec);
    ASSERT_TRUE(result.ok) << result.reason;
    const auto& regions = result.source.instruments.at(0).regions;
    ASSERT_EQ(regions.size(), 2u);
    EXPECT_EQ(result.source.samples.at(static_cast<std::size_t>(regions[0].sample.decoded)).channels, 1);
    // Without its right partner, the left half is read as mono and keeps its zone's pan of -500 as
    // -1.0.
    EXPECT_EQ(regions[0].pan, -1.0);
}

TEST_F(SoundFontSamples, PresetsAreListedAndChosenByBankAndProgram)
{
    const std::string path = write(buildSoundFont(stereoSoundFont(false)));
    std::vector<importer::PresetInfo> presets;
    std::string reason;
    ASSERT_TRUE(importer::listSoundFontPresets(path, presets, reason)) << reason;
    ASSERT_EQ(presets.size(), 2u);
    EXPECT_EQ(presets[1].name, "Second");
    EXPECT_EQ(std::make_pair(presets[1].bank, presets[1].program), std::make_pair(128, 4));

    const auto chosen = importer::readSoundFont(path, {{128, 4}});
    ASSERT_TRUE(chosen.ok) << chosen.reason;
    ASSERT_EQ(chosen.source.instruments.size(), 1u);
    EXPECT_EQ(chosen.source.instruments[0].name, "Second");
    // 105 cents is the preset's coarse tune of one semitone plus the sample's pitch correction of
    // 5.
    EXPECT_EQ(chosen.source.instruments[0].regions[0].tuneCents, 105.0);
    // The source takes its name from the file, written as test0.sf2, and not from the 'INAM' text
    // "test".
    EXPECT_EQ(chosen.source.name, "test0");

    const auto missing = importer::readSoundFont(path, {{0, 9}});
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.reason, "the SoundFont has no preset 0:9");
}

} // namespace
} // namespace kovwin::test::soundfont
