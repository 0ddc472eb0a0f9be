/*
 * Checks MZone's disk-streaming preload and streamRead, using ramp zones from SampleZoneFixture.
 * The fixture's unrolled() rebuilds the expected buffer frame by frame. For each buffer frame it
 * records the file frame that plays there and, for the frames just before every loop end, a
 * cross-fade weight and the pre-loop frame to blend toward. Tests compare frameAt() against these
 * values in float and int16 mode, and check the file frame that streamRead returns for the next
 * fill. They also check that hostile loop settings never write past preloadFrames, and that an
 * embedded int16 block fills preLoopFrames().
 */
#include "SampleZoneFixture.h"

#include "support/EmbeddedBlockWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

// Streamed reads unroll the loop into a voice's buffer and cross-fade each
// loop end toward the frames before loopStart.
namespace {

// The fixture brings instrument, folder, rampZone and rampValue from SampleZoneFixture into each
// test.
class ZoneStreamReadTest : public ::testing::Test, public SampleZoneFixture {
protected:
    // Values a streamed buffer should hold, built frame by frame from the ramp:
    // fileFrame[j] is the file frame at buffer frame j, and frames inside a
    // cross-fade blend toward preFrame with weight t.
    struct Expected {
        std::vector<std::int64_t> fileFrame;
        std::vector<float> t;
        std::vector<std::int64_t> preFrame; // -1: silence before the loop
    };

    // The walk starts at start and jumps back to loopStart whenever the next frame would be
    // loopEnd. With cross-fade on, the last min(run length, kPreLoopFrames) frames before each
    // jump get weights i/count, rising from 0 and never reaching 1. In the 10000..12000 case the
    // first run is 12000 frames long and each later run is 2000.
    static Expected unrolled(std::int64_t start, std::int64_t loopStart, std::int64_t loopEnd, std::int64_t n, bool crossfade)
    {
        Expected e;
        e.fileFrame.assign(n, 0);
        e.t.assign(n, 0.0f);
        e.preFrame.assign(n, -1);
        std::int64_t frame = start;
        std::int64_t runStart = 0;
        for (std::int64_t j = 0; j < n; ++j) {
            e.fileFrame[j] = frame;
            // The pre-increment makes j the last frame of the run: frame j + 1 would be loopEnd.
            if (++frame == loopEnd) {
                if (crossfade) {
                    // The run length counts frames since the last wrap, including the lead-in from
                    // start on the first run. Capping count at it keeps a short run from fading
                    // frames of the run before.
                    const std::int64_t runLength = j + 1 - runStart;
                    const std::int64_t count = std::min<std::int64_t>(runLength, MZone::kPreLoopFrames);
                    for (std::int64_t i = 0; i < count; ++i) {
                        const std::int64_t at = j + 1 - count + i;
                        e.t[at] = static_cast<float>(i) / static_cast<float>(count);
                        const std::int64_t pre = loopStart - count + i;
                        // A full pre-loop region exists only when loopStart is at least
                        // kPreLoopFrames; otherwise the frame is blended toward silence.
                        e.preFrame[at] = loopStart >= MZone::kPreLoopFrames ? pre : -1;
                    }
                }
                frame = loopStart;
                runStart = j + 1;
            }
        }
        return e;
    }

    // Channel 1 holds the negated ramp, so a swapped or duplicated channel shows up as a sign
    // error.
    static float fileValue(std::int64_t frame, int channel)
    {
        const float v = static_cast<float>(rampValue(frame)) / 32768.0f;
        return channel == 0 ? v : -v;
    }
};

} // namespace

TEST_F(ZoneStreamReadTest, PreloadUnrollsTheLoopAndCrossFadesEveryLoopEndInFloatAndInt16)
{
    // 44100 preloaded frames exceed the 20000-frame sample, so the preload can only be filled by
    // looping.
    constexpr std::int64_t kN = 44100;
    instrument.settings().diskStreaming = 1;
    instrument.settings().preloadFrames = static_cast<std::int32_t>(kN);
    struct Case {
        const char* name;
        int channels;
        bool int16;
        std::int64_t loopStart, loopEnd;
    };
    const Case cases[] = {
        {"stereo float", 2, false, 10000, 12000},
        {"stereo int16", 2, true, 10000, 12000},
        {"mono float", 1, false, 10000, 12000},
        {"loop start below the pre-loop length fades toward silence", 2, false, 3000, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sample format is set before rampZone, so each case's zone is built in that format.
        instrument.settings().sixteenBitSamples = c.int16 ? 1 : 0;
        auto zone = rampZone(20000, c.channels, [&](MZoneSettings& s) {
            s.loopMode = 2;
            s.start = 0;
            s.loopStart = static_cast<std::uint64_t>(c.loopStart);
            s.loopEnd = static_cast<std::uint64_t>(c.loopEnd);
            s.loopCrossfade = 1;
        });
        // The zone's data is the preload length, not the sample length.
        ASSERT_EQ(zone->dataFrames(), kN);
        const Expected e = unrolled(0, c.loopStart, c.loopEnd, kN, true);
        int mismatches = 0;
        // Checking stops after five mismatches to keep the output short.
        for (std::int64_t j = 0; j < kN && mismatches < 5; ++j) {
            float left = 0.0f;
            float right = 0.0f;
            zone->frameAt(j, left, right);
            const float got[2] = {left, right};
            for (int ch = 0; ch < c.channels; ++ch) {
                const float in = fileValue(e.fileFrame[j], ch);
                const float pre = e.preFrame[j] < 0 ? 0.0f : fileValue(e.preFrame[j], ch);
                const float t = e.t[j];
                float want = in * (1.0f - t) + pre * t;
                if (c.int16) {
                    // In int16 the expected value truncates twice: first the faded input scaled to
                    // the int16 range, then the sum with the scaled pre-frame. Only after both
                    // truncations does it return to float.
                    const float faded = std::trunc(in * 32768.0f * (1.0f - t));
                    want = std::trunc(faded + pre * 32768.0f * t) / 32768.0f;
                }
                // The comparison uses exact equality, so the expected arithmetic must reproduce
                // every rounding step.
                if (got[ch] != want) {
                    ADD_FAILURE() << "frame " << j << " channel " << ch << ": " << got[ch] << " want " << want;
                    ++mismatches;
                }
            }
        }
        // The next fill continues where the preload stopped.
        std::vector<float> scratch(2 * kN);
        std::vector<std::int16_t> scratch16(2 * kN);
        // Which scratch buffer is used depends on the sample format selected for this case.
        void* dst = c.int16 ? static_cast<void*>(scratch16.data()) : static_cast<void*>(scratch.data());
        const std::int64_t loopLength = c.loopEnd - c.loopStart;
        // The first run takes loopEnd frames and the remaining kN - loopEnd wrap modulo the loop
        // length. For 10000..12000: 32100 % 2000 = 100, giving 10100. For 3000..5000: 39100 % 2000
        // = 1100, giving 4100.
        EXPECT_EQ(zone->streamRead(0, dst), c.loopStart + (kN - c.loopEnd) % loopLength);
    }
}

TEST_F(ZoneStreamReadTest, ALoopOf2000FramesAfter12000ReturnsTheFrameAfterItsLastRun)
{
    instrument.settings().diskStreaming = 1;
    instrument.settings().preloadFrames = 44100;
    instrument.settings().sixteenBitSamples = 0;
    auto zone = rampZone(20000, 2, [](MZoneSettings& s) {
        s.loopMode = 2;
        s.loopStart = 10000;
        s.loopEnd = 12000;
        s.loopCrossfade = 1;
    });
    std::vector<float> buffer(2 * 44100);
    // 12000 frames to the loop end, 16 runs of 2000, then 100 more.
    EXPECT_EQ(zone->streamRead(0, buffer.data()), 10100);
    // Continuing from inside the loop wraps again.
    EXPECT_EQ(zone->streamRead(10100, buffer.data()), 10000 + (44100 - 1900) % 2000);
    // Without a loop the read simply moves on.
    zone->settings.loopMode = 0;
    // Without a loop, the read stops at the 20000-frame end of the sample and returns that end.
    EXPECT_EQ(zone->streamRead(100, buffer.data()), 100 + 19900);
}

// Whatever the settings say (written by a file, never fitted), a streamed
// read fills exactly the preload length and never a frame more.
TEST_F(ZoneStreamReadTest, StreamedReadsNeverWriteMoreThanThePreloadLength)
{
    constexpr std::int32_t kN = 512;
    constexpr std::uint64_t kHuge = std::numeric_limits<std::uint64_t>::max();
    instrument.settings().diskStreaming = 1;
    instrument.settings().preloadFrames = kN;
    instrument.settings().sixteenBitSamples = 0;
    struct Case {
        const char* name;
        std::int32_t loopMode;
        std::uint64_t loopStart, loopEnd;
        std::int64_t position;
    };
    const Case cases[] = {
        {"loop before the position", 2, 100, 200, 300},
        {"loop end before loop start", 2, 300, 100, 0},
        {"zero-length loop", 2, 150, 150, 0},
        {"one-frame loop", 2, 150, 151, 0},
        {"loop beyond the sample", 7, 5000, 9000, 0},
        {"largest loop values", 2, kHuge - 1, kHuge, 0},
        {"negative position", 2, 10, 20, -1000},
        {"position at the largest frame", 2, 10, 20, std::numeric_limits<std::int64_t>::max()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto zone = rampZone(1000, 2);
        zone->settings.loopMode = c.loopMode;
        zone->settings.loopStart = c.loopStart;
        zone->settings.loopEnd = c.loopEnd;
        zone->settings.loopCrossfade = 1;
        // The eight extra floats are a guard region of 7.0; any change there means frames were
        // written past 2 × kN.
        std::vector<float> buffer(2 * kN + 8, 7.0f);
        const std::int64_t next = zone->streamRead(c.position, buffer.data());
        // Even for position -1000 or the largest frame, the returned position must not be
        // negative.
        EXPECT_GE(next, 0);
        for (std::size_t i = 2 * kN; i < buffer.size(); ++i)
            EXPECT_EQ(buffer[i], 7.0f) << "wrote past the buffer at value " << i;
    }
}

TEST_F(ZoneStreamReadTest, EmbeddedInt16BlocksFillThePreLoopBufferForTheCrossFade)
{
    // Each sample equals its own index, so a read value names the frame it came from.
    std::vector<std::int16_t> samples(6000);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(i);
    const std::string path = folder.file("blocks.tak");
    kovwin::test::writeBytes(path, kovwin::test::embeddedInt16Block(44100, 1, samples));
    std::FILE* container = std::fopen(path.c_str(), "rb");
    ASSERT_NE(container, nullptr);
    {
        // The zone reads from the open container at offset 0 with an empty path. It is destroyed
        // in this inner scope before fclose closes the container.
        MZone zone(instrument.zoneContext(), "", container, 0);
        ASSERT_TRUE(zone.loaded);
        zone.settings.loopMode = 2;
        zone.settings.loopStart = 5000;
        zone.settings.loopEnd = 5500;
        zone.settings.loopCrossfade = 1;
        // fitToSample runs after the loop is set, so preLoopFrames() reflects loopStart 5000.
        zone.fitToSample();
        // Entry 0 holds sample 1000 and entry 3999 holds sample 4999, the frame just before
        // loopStart.
        EXPECT_EQ(zone.preLoopFrames()[0], 1000.0f / 32768.0f);
        EXPECT_EQ(zone.preLoopFrames()[3999], 4999.0f / 32768.0f);
    }
    std::fclose(container);
}
