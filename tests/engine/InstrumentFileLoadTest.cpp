/*
 * Round-trip tests for MInstrument::loadFromFile. Each test builds an InstrumentSpec with the
 * writer tools, encodes it into a scratch folder, loads it, and checks the texts, settings,
 * groups, zones and decoded frames. LoadSpy acts as the delegate: it records progress values and
 * sample look-ups, can cancel, and can answer a look-up with a path. Ramp samples make every frame
 * value exact in both int16 and float, so zoneFrames can compare what voices read against makeRamp
 * output. The last tests drive the loaded engine through enqueueMidi and render and check the
 * audio it produces.
 */
#include "engine/instrument/MInstrument.h"
#include "support/InstrumentFixtures.h"
#include "tools/instrument-writer/ByteWriter.h"
#include "tools/instrument-writer/DemoInstrument.h"
#include "tools/instrument-writer/WavFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace kovwin;
using writer::InstrumentSpec;

namespace {

// The two axes the round-trip test crosses: samples embedded in the instrument file or referenced
// as WAV files, and samples stored as int16 or as float.
struct FileKind {
    bool embedded;
    bool sixteenBit;
};

// Label for SCOPED_TRACE, so a failure names its combination; for example { true, false } gives
// "embedded float".
std::string describe(const FileKind& kind)
{
    return std::string(kind.embedded ? "embedded" : "WAV-referencing") + (kind.sixteenBit ? " int16" : " float");
}

// Reads a zone's frames as the voices see them.
std::vector<float> zoneFrames(const MZone& zone, std::int64_t count)
{
    std::vector<float> values;
    // The result holds 2 × count floats, left then right for each frame. This matches the layout
    // of a two-channel makeRamp(...).values, so the two vectors compare directly.
    for (std::int64_t i = 0; i < count; ++i) {
        float left = 0, right = 0;
        zone.frameAt(i, left, right);
        values.push_back(left);
        values.push_back(right);
    }
    return values;
}

} // namespace

TEST(InstrumentFileLoad, FilesLoadWithTheirTextsSettingsGroupsAndFittedZones)
{
    // All four combinations of embedded/WAV and int16/float run the same checks.
    for (const FileKind kind : { FileKind { false, true }, FileKind { false, false }, FileKind { true, true }, FileKind { true, false } }) {
        SCOPED_TRACE(describe(kind));
        test::ScratchFolder folder("roundtrip");
        writer::SampleFormat format;
        format.sixteenBit = kind.sixteenBit;
        format.streaming = false;
        // These format values are the stored copies; the 99 written below as the active polyphony
        // must lose to the 7 set here.
        format.polyphony = 7;
        // Shorter than the zones: a longer preload is cut to what they use.
        format.preloadFrames = 200;
        // The checks below expect the fitted zone's sample to hold 256 + 2 frames of two channels,
        // with two groups in the instrument.
        InstrumentSpec spec = test::rampInstrument(folder, kind.embedded, 2, 2, 256, 2, format);
        spec.name = "Round Trip";
        spec.author = "Tester";
        spec.info = "Info text";
        // Four arbitrary image bytes, compared byte for byte after loading.
        spec.image = { 0x89, 'P', 'N', 'G' };
        spec.layout = "<Player/>";
        spec.list = { "one", "two" };
        spec.settings.backgroundColour = 0x11223344;
        // The second group asks to be active; its first zone's end lies past
        // the sample and is fitted to it.
        spec.groups[1].settings = writer::defaultGroupSettings(true);
        // The loader must clamp this end to the sample's last frame index, 257.
        spec.groups[1].zones[0].settings.end = 1000000;
        // The active copies in the file differ from the stored ones: the
        // stored ones win.
        spec.settings.polyphony = 99;
        const std::string path = test::writeInstrumentFile(folder, "x.tak", spec);

        MInstrument instrument;
        // ASSERT inside the loop ends the whole test, so a failed load skips the remaining kinds.
        ASSERT_TRUE(instrument.loadFromFile(path));
        EXPECT_EQ(instrument.name(), "Round Trip");
        EXPECT_EQ(instrument.author(), "Tester");
        EXPECT_EQ(instrument.infoText(), "Info text");
        ASSERT_EQ(instrument.imageLength(), 4);
        EXPECT_EQ(std::memcmp(instrument.imageData(), spec.image.data(), 4), 0);
        EXPECT_EQ(instrument.layoutXml(), "<Player/>");
        EXPECT_EQ(instrument.settings().backgroundColour, 0x11223344);
        // 7 comes from format.polyphony, the stored copy, not from the 99 written as the active
        // copy.
        EXPECT_EQ(instrument.settings().polyphony, 7);
        EXPECT_EQ(instrument.settings().storedPolyphony, 7);
        EXPECT_EQ(instrument.settings().preloadFrames, 200);
        EXPECT_EQ(instrument.settings().sixteenBitSamples, kind.sixteenBit ? 1 : 0);
        EXPECT_EQ(instrument.settings().diskStreaming, 0);
        // The voice pool is sized from the polyphony in use, so it has 7 slots.
        EXPECT_EQ(instrument.voiceSlots().size(), 7u);

        ASSERT_EQ(instrument.groupCount(), 2);
        EXPECT_EQ(instrument.groupAt(0)->name, "Group 0");
        EXPECT_EQ(instrument.groupAt(1)->name, "Group 1");
        // Only group 1 asked to be active. Group 0 does not become active as a fallback, because
        // one group already is.
        EXPECT_EQ(instrument.activeGroupList(), std::vector<MGroup*> { instrument.groupAt(1) });
        EXPECT_EQ(instrument.groupAt(0)->settings.active, 0);
        EXPECT_EQ(instrument.groupAt(1)->settings.active, 1);
        // The current group stays the first group even though it is not the active one.
        EXPECT_EQ(instrument.currentGroup(), instrument.groupAt(0));
        EXPECT_EQ(instrument.hasEmbeddedFile(), kind.embedded);

        const MZone& fitted = *instrument.groupAt(1)->zones.at(0);
        // 1000000 is fitted to 256 + 2 − 1 = 257, the index of the last frame.
        EXPECT_EQ(fitted.settings.end, 256u + 2 - 1);
        EXPECT_EQ(fitted.settings.rootKey, 36);
        // The samples arrive intact: ramp values are exact in both formats.
        const writer::SampleData expected = writer::makeRamp(256 + 2, 2);
        // The frame count is the sample's full length, so every frame, including the last, is
        // compared.
        const std::vector<float> frames = zoneFrames(fitted, 256 + 2);
        EXPECT_EQ(frames, expected.values);
    }
}

TEST(InstrumentFileLoad, EmbeddedZonesNamingTheSameSampleShareItsBlock)
{
    test::ScratchFolder folder("shared");
    InstrumentSpec spec;
    spec.embedded = true;
    // Sample a is 100 mono frames and b is 50 stereo frames, so the blocks differ in both length
    // and width.
    spec.samples["a"] = writer::makeRamp(100, 1);
    spec.samples["b"] = writer::makeRamp(50, 2);
    writer::GroupSpec group;
    for (const char* sample : { "a", "b", "a" })
        group.zones.push_back({ sample, writer::defaultZoneSettings() });
    spec.groups.push_back(group);
    MInstrument instrument;
    ASSERT_TRUE(instrument.loadFromFile(test::writeInstrumentFile(folder, "shared.tak", spec)));
    const auto& zones = instrument.groupAt(0)->zones;
    ASSERT_EQ(zones.size(), 3u);
    EXPECT_EQ(zoneFrames(*zones[2], 100), zoneFrames(*zones[0], 100));
    // Each zone's default end is fitted to its own sample: 50 frames gives 49, 100 frames gives
    // 99.
    EXPECT_EQ(zones[1]->settings.end, 49u);
    EXPECT_EQ(zones[2]->settings.end, 99u);
    // One decoded copy per block in memory.
    EXPECT_EQ(zones[2]->sampleData(), zones[0]->sampleData());
    EXPECT_NE(zones[1]->sampleData(), zones[0]->sampleData());
}

TEST(InstrumentFileLoad, ZonesNamingTheSameWavFileShareOneDecodedCopy)
{
    test::ScratchFolder folder("sharedwav");
    // The two files have identical contents; sharing is keyed by file, so b.wav still gets its own
    // copy.
    ASSERT_TRUE(writer::writeWav(folder.file("a.wav"), writer::makeRamp(100, 2)));
    ASSERT_TRUE(writer::writeWav(folder.file("b.wav"), writer::makeRamp(100, 2)));
    InstrumentSpec spec;
    writer::GroupSpec group;
    for (const char* sample : { "a.wav", "b.wav", "a.wav", "a.wav" })
        group.zones.push_back({ sample, writer::defaultZoneSettings() });
    spec.groups.push_back(group);
    MInstrument instrument;
    ASSERT_TRUE(instrument.loadFromFile(test::writeInstrumentFile(folder, "sharedwav.tak", spec)));
    const auto& zones = instrument.groupAt(0)->zones;
    ASSERT_EQ(zones.size(), 4u);
    ASSERT_NE(zones[0]->sampleData(), nullptr);
    // Zones 0, 2 and 3 name a.wav, so the three references match those three zones and nothing
    // else.
    EXPECT_EQ(zones[0]->sampleData().use_count(), 3);
    EXPECT_EQ(zones[3]->sampleData(), zones[0]->sampleData());
    EXPECT_NE(zones[1]->sampleData(), zones[0]->sampleData());
    EXPECT_EQ(zoneFrames(*zones[3], 100), zoneFrames(*zones[0], 100));
}

TEST(InstrumentFileLoad, AStreamingPreloadIsNoLongerThanItsUnloopedSampleNeeds)
{
    test::ScratchFolder folder("shortpreload");
    ASSERT_TRUE(writer::writeWav(folder.file("one.wav"), writer::makeRamp(1, 1)));
    ASSERT_TRUE(writer::writeWav(folder.file("long.wav"), writer::makeRamp(5000, 1)));
    InstrumentSpec spec;
    // Streaming is on and asks for a 4096-frame preload, which is longer than one.wav needs.
    spec.settings.storedDiskStreaming = 1;
    spec.settings.storedPreloadFrames = 4096;
    writer::GroupSpec group;
    MZoneSettings looped = writer::defaultZoneSettings();
    looped.loopMode = 2;
    // With loop mode 2 and a loop end of 1, the second zone loops, so it keeps the full preload.
    looped.loopEnd = 1;
    group.zones.push_back({ "one.wav", writer::defaultZoneSettings() });
    group.zones.push_back({ "one.wav", looped });
    group.zones.push_back({ "long.wav", writer::defaultZoneSettings() });
    spec.groups.push_back(group);
    MInstrument instrument;
    ASSERT_TRUE(instrument.loadFromFile(test::writeInstrumentFile(folder, "short.tak", spec)));
    const auto& zones = instrument.groupAt(0)->zones;
    ASSERT_EQ(zones.size(), 3u);
    // A single unlooped frame needs at most 3 preload frames (the frame plus the silent frames
    // after it), not 4096.
    EXPECT_LE(zones[0]->dataFrames(), 3);
    EXPECT_EQ(zones[1]->dataFrames(), 4096); // a loop plays on: the preload unrolls it
    // long.wav has 5000 frames, more than 4096, so its preload is not shortened.
    EXPECT_EQ(zones[2]->dataFrames(), 4096);
    // Past the sample the preload is silent, as a longer one was.
    float left = 1.0f, right = 1.0f;
    // Frame 1 lies past the only real frame; it must read as 0 even though frameAt's outputs
    // started at 1.
    zones[0]->frameAt(1, left, right);
    EXPECT_EQ(left, 0.0f);
}

TEST(InstrumentFileLoad, ProgressIsReportedOncePerZoneAcrossGroups)
{
    test::ScratchFolder folder("progress");
    MInstrument instrument;
    test::LoadSpy spy;
    instrument.setDelegate(&spy);
    // Two groups of four zones give eight zones. The reports are i/8 for zone i, so 1.0 never
    // appears and each zone reports once.
    ASSERT_TRUE(instrument.loadFromFile(test::writeInstrumentFile(folder, "p.tak", test::rampInstrument(folder, false, 2, 4))));
    EXPECT_EQ(spy.progress, (std::vector<float> { 0.0f, 0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f, 0.875f }));
}

TEST(InstrumentFileLoad, CancellingKeepsWhatWasReadAndReturnsFalse)
{
    test::ScratchFolder folder("cancel");
    MInstrument instrument;
    test::LoadSpy spy;
    // The loader stops at the fifth zone and returns false, but keeps what it read: all four zones
    // of group 0 and the first zone of group 1.
    spy.cancelAt = 5;
    instrument.setDelegate(&spy);
    EXPECT_FALSE(instrument.loadFromFile(test::writeInstrumentFile(folder, "c.tak", test::rampInstrument(folder, true, 2, 4))));
    ASSERT_EQ(instrument.groupCount(), 2);
    EXPECT_EQ(instrument.groupAt(0)->zones.size(), 4u);
    EXPECT_EQ(instrument.groupAt(1)->zones.size(), 1u);
    EXPECT_TRUE(instrument.hasEmbeddedFile());
}

TEST(InstrumentFileLoad, MissingSamplesAreLookedUpAtMostThreeTimesPerLoad)
{
    test::ScratchFolder folder("missing");
    InstrumentSpec spec = test::rampInstrument(folder, false, 2, 4);
    for (auto& zone : spec.groups[0].zones)
        zone.samplePath = "gone-" + zone.samplePath;
    MInstrument instrument;
    test::LoadSpy spy;
    instrument.setDelegate(&spy);
    ASSERT_TRUE(instrument.loadFromFile(test::writeInstrumentFile(folder, "m.tak", spec)));
    // Four samples are missing, yet only three look-ups reach the delegate.
    ASSERT_EQ(spy.lookups.size(), 3u);
    // The missing relative sample path is resolved against the instrument file's folder before the
    // delegate is asked.
    EXPECT_EQ(spy.lookups[0], folder.file("gone-s0.wav"));
    EXPECT_TRUE(instrument.groupAt(0)->zones.empty());
    // The file stayed in step: the zones after the missing ones load.
    EXPECT_EQ(instrument.groupAt(1)->zones.size(), 4u);
}

TEST(InstrumentFileLoad, ADelegateAnswerNamingAWavFileReplacesTheMissingSample)
{
    test::ScratchFolder folder("answer");
    InstrumentSpec spec = test::rampInstrument(folder, false, 1, 4);
    for (auto& zone : spec.groups[0].zones)
        zone.samplePath = "gone-" + zone.samplePath;
    // The replacement has only 300 frames, so this end is fitted to 299.
    spec.groups[0].zones[0].settings.end = 5000; // end past the replacement
    const std::string replacement = folder.file("replacement.wav");
    ASSERT_TRUE(writer::writeWav(replacement, writer::makeRamp(300, 1)));
    MInstrument instrument;
    test::LoadSpy spy;
    spy.answer = replacement;
    instrument.setDelegate(&spy);
    ASSERT_TRUE(instrument.loadFromFile(test::writeInstrumentFile(folder, "a.tak", spec)));
    // A successful answer is not a failed look-up: all four are asked.
    EXPECT_EQ(spy.lookups.size(), 4u);
    ASSERT_EQ(instrument.groupAt(0)->zones.size(), 4u);
    EXPECT_EQ(instrument.groupAt(0)->zones[0]->settings.end, 299u);
    // Settings other than the sample are kept from the file; zone 1's root key is 37.
    EXPECT_EQ(instrument.groupAt(0)->zones[1]->settings.rootKey, 37);
}

TEST(InstrumentFileLoad, AnUnterminatedDelegateAnswerIsCutAtItsLastByte)
{
    test::ScratchFolder folder("unterminated");
    InstrumentSpec spec = test::rampInstrument(folder, false, 1, 1);
    spec.groups[0].zones[0].samplePath = "gone.wav";
    MInstrument instrument;
    test::LoadSpy spy;
    // The answer is 600 bytes long with no terminator; it names no file, so the zone stays empty.
    spy.answer.assign(600, 'x');
    instrument.setDelegate(&spy);
    ASSERT_TRUE(instrument.loadFromFile(test::writeInstrumentFile(folder, "u.tak", spec)));
    // The one missing zone produces exactly one look-up.
    EXPECT_EQ(spy.lookups.size(), 1u);
    EXPECT_TRUE(instrument.groupAt(0)->zones.empty());
}

TEST(InstrumentFileLoad, AFileWithoutGroupsHasNoActiveAndNoCurrentGroup)
{
    test::ScratchFolder folder("empty");
    MInstrument instrument;
    ASSERT_TRUE(instrument.loadFromFile(test::writeInstrumentFile(folder, "e.tak", InstrumentSpec {})));
    EXPECT_EQ(instrument.groupCount(), 0);
    EXPECT_TRUE(instrument.activeGroupList().empty());
    EXPECT_EQ(instrument.currentGroup(), nullptr);
    // With no groups, the current index is −1, not 0.
    EXPECT_EQ(instrument.currentGroupIndex(), -1);
    EXPECT_EQ(instrument.imageLength(), 0);
}

TEST(InstrumentFileLoad, TheFirstGroupBecomesActiveWhenNoGroupAsksToBe)
{
    test::ScratchFolder folder("first");
    MInstrument instrument;
    ASSERT_TRUE(instrument.loadFromFile(test::writeInstrumentFile(folder, "f.tak", test::rampInstrument(folder, false, 3, 1))));
    // Three groups, none of them active, so only group 0 is made active.
    EXPECT_EQ(instrument.activeGroupList(), std::vector<MGroup*> { instrument.groupAt(0) });
}

TEST(InstrumentFileLoad, VersionsBelow200AreRefusedButStillListed)
{
    test::ScratchFolder folder("version");
    InstrumentSpec spec;
    spec.version = 199;
    spec.name = "Old";
    spec.author = "Someone";
    spec.settings.backgroundColour = 0x7f00ff00;
    const std::string path = test::writeInstrumentFile(folder, "old.tak", spec);
    MInstrument instrument;
    EXPECT_FALSE(instrument.loadFromFile(path));
    // The version check comes after the instrument is cleared, so the refused load still leaves it
    // empty.
    EXPECT_EQ(instrument.groupCount(), 0); // refused after the clear
    std::string text;
    // readHeader still reads a version-199 file. It returns the background colour and writes the
    // name when the flag is false, or the author when it is true.
    EXPECT_EQ(MInstrument::readHeader(path, text, false), 0x7f00ff00);
    EXPECT_EQ(text, "Old");
    EXPECT_EQ(MInstrument::readHeader(path, text, true), 0x7f00ff00);
    EXPECT_EQ(text, "Someone");
}

TEST(InstrumentFileLoad, AnyWrongMagicByteIsRefusedByLoadAndHeader)
{
    test::ScratchFolder folder("magic");
    InstrumentSpec spec;
    spec.settings.backgroundColour = 5;
    for (int i = 0; i < 4; ++i) {
        std::vector<std::uint8_t> bytes = writer::encodeInstrument(spec).bytes;
        // Flips one bit in one of the first four bytes; each iteration damages a different byte.
        bytes[i] ^= 0x20;
        const std::string path = test::writeBytes(folder, "magic.tak", bytes);
        MInstrument instrument;
        EXPECT_FALSE(instrument.loadFromFile(path)) << i;
        std::string text = "unchanged";
        // A bad magic makes readHeader return 0 and leave text untouched.
        EXPECT_EQ(MInstrument::readHeader(path, text, false), 0) << i;
        EXPECT_EQ(text, "unchanged");
    }
}

TEST(InstrumentFileLoad, AFileThatCannotBeOpenedLeavesTheInstrumentAsItWas)
{
    test::ScratchFolder folder("keep");
    MInstrument instrument;
    ASSERT_TRUE(instrument.loadFromFile(test::writeInstrumentFile(folder, "k.tak", test::rampInstrument(folder, true, 1, 2))));
    const std::vector<float> before = zoneFrames(*instrument.groupAt(0)->zones[0], 10);
    // A missing file and then a directory path must both fail before clearing anything.
    EXPECT_FALSE(instrument.loadFromFile(folder.file("absent.tak")));
    EXPECT_FALSE(instrument.loadFromFile(folder.path()));
    ASSERT_EQ(instrument.groupCount(), 1);
    // The earlier instrument's frames are unchanged after both failed loads.
    EXPECT_EQ(zoneFrames(*instrument.groupAt(0)->zones[0], 10), before);
    std::string text;
    EXPECT_EQ(MInstrument::readHeader(folder.file("absent.tak"), text, false), 0);
}

TEST(InstrumentFileLoad, ALoadedInstrumentPlaysItsSampleAtTheNotesPitchAndLevel)
{
    for (const bool streaming : { false, true }) {
        SCOPED_TRACE(streaming ? "streaming" : "memory");
        test::ScratchFolder folder("render");
        writer::InstrumentSpec spec;
        spec.embedded = true;
        writer::SampleFormat format;
        format.sixteenBit = false;
        format.streaming = streaming;
        format.preloadFrames = 256;
        spec.settings = writer::defaultInstrumentSettings(format);
        const writer::SampleData sample = writer::makeRamp(4000, 1);
        spec.samples["ramp"] = sample;
        MZoneSettings zone = writer::defaultZoneSettings();
        // The root key is 60, and note 72 is twelve semitones higher, so playback steps two sample
        // frames per output sample.
        zone.rootKey = 60;
        // −6 dB gives a gain of 10^(−6/20) ≈ 0.501, which the expected values use as level.
        zone.volume = -6.0f;
        zone.release = 1000.0f;
        writer::GroupSpec group;
        group.zones.push_back({ "ramp", zone });
        spec.groups.push_back(group);

        MInstrument instrument;
        ASSERT_TRUE(instrument.loadFromFile(test::writeInstrumentFile(folder, "render.tak", spec)));
        // One octave up: every output sample is every second sample frame.
        instrument.enqueueMidi(0x90, 0, 72, 127, 0);
        constexpr int kBlock = 64;
        std::vector<float> left(kBlock), right(kBlock);
        float* channels[] = { left.data(), right.data() };
        const float level = std::pow(10.0f, -6.0f / 20.0f);
        int frame = 0;
        // 20 blocks × 64 output samples read frames 0 to 2558, which stays inside the 4000-frame
        // ramp.
        for (int block = 0; block < 20; ++block) {
            instrument.render(channels, 2, kBlock);
            for (int i = 0; i < kBlock; ++i, frame += 2) {
                // frame advances by 2 per output sample. With a mono sample, the right channel
                // must equal the left.
                ASSERT_NEAR(left[i], sample.values[frame] * level, 1e-6f) << "output sample " << block * kBlock + i;
                ASSERT_EQ(right[i], left[i]);
            }
            // The 256-frame preload covers only 128 output samples (two blocks), so the stream
            // must be refilled between blocks for later values to match.
            if (streaming) // as a timely streaming thread would
                instrument.refillStreams();
        }
    }
}

TEST(InstrumentFileLoad, TheInstalledDemoInstrumentLoadsAndSounds)
{
    test::ScratchFolder folder("demo");
    const writer::InstrumentSpec demo = writer::makeDemoInstrument();
    MInstrument instrument;
    ASSERT_TRUE(instrument.loadFromFile(test::writeInstrumentFile(folder, "Demo Tones.tak", demo)));
    ASSERT_EQ(instrument.groupCount(), 1);
    EXPECT_EQ(instrument.groupAt(0)->zones.size(), demo.groups[0].zones.size());
    EXPECT_TRUE(instrument.isGroupActive(instrument.groupAt(0)));
    // Note-on for note 57 at velocity 100.
    instrument.enqueueMidi(0x90, 0, 57, 100, 0);
    std::vector<float> left(512), right(512);
    float* channels[] = { left.data(), right.data() };
    instrument.render(channels, 2, 512);
    float peak = 0.0f;
    for (float value : left)
        peak = std::max(peak, std::fabs(value));
    // The peak must be audible but below 1.0, so the demo neither stays silent nor clips.
    EXPECT_GT(peak, 0.01f);
    EXPECT_LT(peak, 1.0f);
}
