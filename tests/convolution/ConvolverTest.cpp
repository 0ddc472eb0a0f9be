/*
 * Tests the convolver's bookkeeping and edge cases: its Buffer helper, how init chooses block and
 * segment counts from the requested block size and the response length, trimming of quiet trailing
 * taps, refusal of out-of-range block sizes, reset, reinitialisation, and streaming without heap
 * allocations. Each test builds its own Convolver and response from the shared test signals, calls
 * init before process, and checks the output against exact zeros or against the input itself.
 */
#include "convolution/Convolver.h"

#include "ConvolverChecks.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <vector>

using fftconvolver::Buffer;
using fftconvolver::Convolver;

TEST(ConvolverBuffer, ResizingToItsOwnSizeZeroesAndToZeroLeavesNoArray)
{
    Buffer<float> buffer(8);
    ASSERT_NE(buffer.data(), nullptr);
    buffer[3] = 5.0f;
    // Resizing to the current size must still clear the contents, so the 5 written at index 3 has
    // to read back as 0.
    buffer.resize(8);
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ(buffer[i], 0.0f);
    // Size zero must release the array rather than keep a zero-length allocation.
    buffer.resize(0);
    EXPECT_EQ(buffer.data(), nullptr);
    EXPECT_EQ(buffer.size(), 0u);
}

TEST(Convolver, BlockSizeAndSegmentCountFollowTheResponse)
{
    struct Case {
        std::size_t blockSize, irLen, expectedBlock, expectedSegments;
    };
    // Worked rows: a requested block of 100 comes out as 128, and 4096 taps over 128-sample blocks
    // give 4096 / 128 = 32 segments. 129 or 178 taps spill into a second segment, and 10000 taps
    // at block 4096 need 3 segments.
    const Case cases[] = {
        {100, 4096, 128, 32},
        {128, 4096, 128, 32},
        {128, 178, 128, 2},
        {128, 129, 128, 2},
        {1, 3, 1, 3},
        {4096, 10000, 4096, 3},
    };
    for (const Case& c : cases) {
        const std::vector<float> ir = kovwin::test::decayingResponse(c.irLen, 1);
        Convolver convolver;
        EXPECT_TRUE(convolver.init(c.blockSize, ir.data(), ir.size()));
        EXPECT_EQ(convolver.blockLength(), c.expectedBlock) << c.blockSize << "/" << c.irLen;
        // Every case expects the segment length to be twice the block length.
        EXPECT_EQ(convolver.segmentLength(), 2 * c.expectedBlock);
        EXPECT_EQ(convolver.segments(), c.expectedSegments) << c.blockSize << "/" << c.irLen;
    }
}

TEST(Convolver, QuietTrailingTapsAreTrimmedAndASilentResponseOutputsZeros)
{
    // Every tap after the first is 5e-7, quiet enough that trimming keeps only the leading tap.
    // That leaves one segment and a unit response, so the output must equal the input.
    std::vector<float> ir(300, 5e-7f);
    ir[0] = 1.0f;
    Convolver convolver;
    ASSERT_TRUE(convolver.init(128, ir.data(), ir.size()));
    EXPECT_EQ(convolver.segments(), 1u);
    std::vector<float> in = kovwin::test::randomSignal(500, 2), out(500);
    convolver.process(in.data(), out.data(), out.size());
    for (std::size_t i = 0; i < out.size(); ++i)
        ASSERT_NEAR(out[i], in[i], 1e-6f) << i;

    // With the lead tap also below 1e-6, the whole response trims away. init still succeeds, the
    // convolver reports empty, and process writes zeros.
    ir[0] = -9e-7f;
    EXPECT_TRUE(convolver.init(128, ir.data(), ir.size()));
    EXPECT_TRUE(convolver.isEmpty());
    std::vector<float> zeros(500, 0.0f);
    convolver.process(in.data(), out.data(), out.size());
    EXPECT_EQ(out, zeros);
}

TEST(Convolver, RefusesBlockSizeZeroAndThenOutputsZeros)
{
    const std::vector<float> ir = kovwin::test::decayingResponse(64, 3);
    Convolver convolver;
    // Both block size 0 and one past kMaxBlockSize are refused. The output starts at 3.0, so the
    // check proves that process overwrites it with zeros.
    EXPECT_FALSE(convolver.init(0, ir.data(), ir.size()));
    EXPECT_FALSE(convolver.init(Convolver::kMaxBlockSize + 1, ir.data(), ir.size()));
    EXPECT_TRUE(convolver.isEmpty());
    std::vector<float> in(64, 1.0f), out(64, 3.0f);
    convolver.process(in.data(), out.data(), out.size());
    EXPECT_EQ(out, std::vector<float>(64, 0.0f));
}

TEST(Convolver, ResetForgetsTheResponseAndOutputsZeros)
{
    const std::vector<float> ir = kovwin::test::decayingResponse(200, 4);
    Convolver convolver;
    ASSERT_TRUE(convolver.init(128, ir.data(), ir.size()));
    std::vector<float> in = kovwin::test::randomSignal(300, 5), out(300);
    convolver.process(in.data(), out.data(), out.size());
    // reset drops the response itself, not only the input history, so the next process call gives
    // zeros.
    convolver.reset();
    EXPECT_TRUE(convolver.isEmpty());
    convolver.process(in.data(), out.data(), out.size());
    EXPECT_EQ(out, std::vector<float>(300, 0.0f));
}

TEST(Convolver, ReinitialisingForgetsEarlierInput)
{
    // The 333 warm-up samples are not a multiple of the 128-sample block, so the used convolver is
    // left partway through a block when it is reinitialised.
    kovwin::test::expectReinitialisingForgetsHistory<Convolver>(300, 333, 700);
}

TEST(Convolver, ProcessAllocatesNothing)
{
    const std::vector<float> ir = kovwin::test::decayingResponse(1000, 8);
    Convolver convolver;
    ASSERT_TRUE(convolver.init(128, ir.data(), ir.size()));
    EXPECT_EQ(kovwin::test::allocationsWhileStreaming(convolver, 1000), 0u);
}
