/*
 * Tests MLFO, which keeps a 32-bit phase that each tick advances by an unsigned increment,
 * wrapping at 2^32, and reads its output from a 257-entry table whose 256 steps span one cycle and
 * whose last entry repeats the first. The increment is computed from the frequency and the rate
 * base in force when setFrequency is called. setWaveform refills the table, and the block tick and
 * the skip must reproduce the single tick exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/dsp/MLFO.h"

TEST(MLFO, NewOscillatorRunsATriangleAtThreeHertzFromZero)
{
    MLFO lfo;
    EXPECT_EQ(lfo.rateBase, 44100.0f);
    EXPECT_EQ(lfo.phase, 0u);
    EXPECT_EQ(lfo.increment, 292174u);
    // The first tick yields table[0]; the next 100 ticks cover about 2.9e7 of the 2^32 phase,
    // under two of the 256 steps, yet each value rises, so the output changes within a step.
    EXPECT_EQ(lfo.tick(), 0.0f);
    float previous = 0.0f;
    for (int i = 0; i < 100; ++i) {
        const float next = lfo.tick();
        ASSERT_GT(next, previous) << i;
        previous = next;
    }
}

TEST(MLFO, OneCycleLastsAbout14700TicksAt3HzAnd44100Hz)
{
    MLFO lfo;
    int ticks = 0;
    std::uint32_t last = lfo.phase;
    do {
        last = lfo.phase;
        lfo.tick();
        ++ticks;
    } while (lfo.phase > last);  // until the phase wraps
    // 292174 × 14700 = 4294957800 is still below 2^32, so the wrap comes on tick 14701, which the
    // loop counts.
    EXPECT_EQ(ticks, static_cast<int>(4294967296.0 / 292174.0) + 1);
    EXPECT_NEAR(ticks, 14700, 2);
}

TEST(MLFO, TriangleTablePeaksAtQuarterAndThreeQuarters)
{
    MLFO lfo;
    EXPECT_EQ(lfo.table[0], 0.0f);
    EXPECT_EQ(lfo.table[64], 1.0f);
    EXPECT_EQ(lfo.table[128], 0.0f);
    EXPECT_EQ(lfo.table[192], -1.0f);
    // Entries change by 1/64 per step, so entry 255 sits one step below the zero at entry 256.
    EXPECT_EQ(lfo.table[255], -1.0f / 64.0f);
    EXPECT_EQ(lfo.table[256], 0.0f);
}

TEST(MLFO, WaveformTables)
{
    MLFO lfo;
    lfo.setWaveform(1);
    EXPECT_EQ(lfo.table[0], 0.0f);
    EXPECT_NEAR(lfo.table[64], 1.0f, 1e-7f);
    EXPECT_NEAR(lfo.table[192], -1.0f, 1e-7f);
    EXPECT_NEAR(lfo.table[256], 0.0f, 1e-6f);

    lfo.setWaveform(2);
    // Waveform 2 rises from -1 at entry 0 to 1 at entry 255, and entry 256 returns to -1 like
    // entry 0.
    EXPECT_EQ(lfo.table[0], -1.0f);
    EXPECT_EQ(lfo.table[255], 1.0f);
    EXPECT_EQ(lfo.table[256], -1.0f);

    lfo.setWaveform(3);
    EXPECT_EQ(lfo.table[0], 1.0f);
    EXPECT_EQ(lfo.table[127], 1.0f);
    EXPECT_EQ(lfo.table[128], -1.0f);
    EXPECT_EQ(lfo.table[256], 1.0f);

    lfo.setWaveform(4);
    EXPECT_EQ(lfo.table[0], -1.0f);
    EXPECT_NEAR(lfo.table[127], 0.97538f, 1e-5f);
    EXPECT_NEAR(lfo.table[128], 1.0f, 1e-6f);
    EXPECT_NEAR(lfo.table[255], -0.99087f, 1e-5f);
    EXPECT_EQ(lfo.table[256], -1.0f);
}

TEST(MLFO, UnknownWaveformKeepsTheTableAndNoWaveformChangeMovesThePhase)
{
    MLFO lfo;
    lfo.setWaveform(3);
    for (int i = 0; i < 1000; ++i)
        lfo.tick();
    const std::uint32_t phase = lfo.phase;
    float before[257];
    std::memcpy(before, lfo.table, sizeof before);
    for (int type : {9, -1, 5}) {
        // Type numbers 9, -1 and 5 leave the table exactly as waveform 3 filled it.
        lfo.setWaveform(type);
        EXPECT_EQ(std::memcmp(before, lfo.table, sizeof before), 0) << type;
    }
    lfo.setWaveform(0);
    EXPECT_EQ(lfo.phase, phase);
}

TEST(MLFO, FrequencyFollowsTheRateBaseSetBeforeIt)
{
    MLFO lfo;
    lfo.setSampleRate(48000.0f);
    EXPECT_EQ(lfo.increment, 292174u);  // kept until the next frequency
    lfo.setFrequency(1.0f);
    // At 48000 Hz, 1 Hz gives 2^32 / 48000 ≈ 89478.49, truncated to 89478.
    EXPECT_EQ(lfo.increment, 89478u);
    for (float rate : {0.0f, -1.0f}) {
        // Rates of zero and below are ignored, leaving the default rate base in place.
        lfo.setSampleRate(rate);
        EXPECT_EQ(lfo.rateBase, 44100.0f) << rate;
    }
}

TEST(MLFO, NegativeFrequencyRunsBackwards)
{
    MLFO lfo;
    lfo.setFrequency(-3.0f);
    // -3 Hz stores the 32-bit two's complement of 292174, so the phase moves backwards from 0
    // through 2^32 and reaches the negative end of the table.
    EXPECT_EQ(lfo.increment, static_cast<std::uint32_t>(-292174));
    lfo.tick();
    EXPECT_LT(lfo.tick(), 0.0f);  // the triangle read backwards from 0 goes down
}

TEST(MLFO, FrequenciesWithoutARepresentableIncrementStopTheOscillator)
{
    const float unusable[] = {
        std::numeric_limits<float>::quiet_NaN(),
        std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::max(),
        -1.0e30f,
    };
    for (float hz : unusable) {
        MLFO lfo;
        lfo.setFrequency(hz);
        EXPECT_EQ(lfo.increment, 0u) << hz;
        // With a zero increment the phase stays put, so consecutive ticks return the same value.
        EXPECT_EQ(lfo.tick(), lfo.tick());
    }
    // Large but representable values keep their low 32 bits.
    MLFO lfo;
    lfo.setFrequency(44100.0f);
    EXPECT_EQ(lfo.increment, 0u);  // exactly 2^32 per sample: one whole cycle
}

// The block tick and the skip against the single tick, bit for bit: every waveform, slow
// oscillators that stay on one entry over several ticks, fast and backward
// ones that change entries inside four ticks, phases about to wrap, and
// counts that leave a tail.
TEST(MLFO, BlockTicksGiveTheSingleTicksValuesBitForBit)
{
    struct Case {
        int waveform;
        float hz;
        std::uint32_t phase;
    };
    const Case cases[] = {
        {0, 3.0f, 0u},           {1, 0.05f, 0xFFFFFF00u}, {2, 17.0f, 0x7FFFFFF0u},
        {3, -6.0f, 5u},          {4, 900.0f, 0xFFFFFFF0u}, {1, 20000.0f, 123456789u},
        {0, 0.0f, 0xABCDEF01u},
    };
    for (const Case& c : cases) {
        for (int count : {0, 1, 3, 4, 7, 64, 257}) {
            MLFO single;
            single.setWaveform(c.waveform);
            single.setSampleRate(48000.0f);
            single.setFrequency(c.hz);
            single.phase = c.phase;
            MLFO block = single;
            // One extra slot preset to 7.0 catches any write past count.
            std::vector<float> out(static_cast<std::size_t>(count) + 1, 7.0f);
            block.tickBlock(out.data(), count);
            for (int i = 0; i < count; ++i) {
                const float expected = single.tick();
                // memcmp compares bit patterns, which is stricter than float equality and tells,
                // for instance, 0.0 from -0.0.
                ASSERT_EQ(std::memcmp(&expected, &out[static_cast<std::size_t>(i)], sizeof(float)), 0)
                    << "waveform " << c.waveform << " at " << c.hz << " Hz, tick " << i << " of " << count;
            }
            EXPECT_EQ(out[static_cast<std::size_t>(count)], 7.0f) << "wrote past the count";
            EXPECT_EQ(block.phase, single.phase) << "waveform " << c.waveform << ", count " << count;
            if (count > 0) {
                MLFO skipping = block;
                MLFO stepping = block;
                for (int i = 0; i + 1 < count; ++i)
                    stepping.tick();
                const float last = stepping.tick();
                // skipTicks(count) must return what the last of count single ticks returns and
                // leave the phase at the same place.
                const float skipped = skipping.skipTicks(count);
                EXPECT_EQ(std::memcmp(&last, &skipped, sizeof(float)), 0) << "skipping " << count;
                EXPECT_EQ(skipping.phase, stepping.phase) << "skipping " << count;
            }
        }
    }
}
