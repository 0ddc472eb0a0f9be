/*
 * Tests the three-stage convolver: how init splits a response into head, first-tail and tail
 * stages, that empty, silent and reset states output zeros, that streaming allocates nothing, that
 * reinitialising discards earlier tail work, and the order of its tail-processing hooks. A
 * subclass overrides both hooks to record their calls while still running the base versions. Its
 * output can therefore be compared bit for bit with an unmodified instance.
 */
#include "convolution/ImprovConv.h"

#include "ConvolverChecks.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <vector>

using fftconvolver::ImprovConv;

TEST(ImprovConv, StageSizesFollowTheBlockSizeAndResponseLength)
{
    struct Case {
        std::size_t blockSize, irLen, head, tail;
        std::size_t headSegments, firstTailSegments, tailSegments;
    };
    // The rows show the head covering one tail block of taps and the first tail, in head-sized
    // blocks, covering the next. The tail stage takes the rest in tail blocks. For the cabinet, 32
    // × 128 = 4096 taps go to the head, and the remaining 178 fill 2 first-tail segments of 128.
    // With block 10000 and 40000 taps, 4 head segments of 4096 cover 16384 taps, and so do 4
    // first-tail segments. The last 7232 taps take 1 tail segment of 16384.
    const Case cases[] = {
        // The cabinet: 4,274 taps at block 128.
        {128, 4274, 128, 4096, 32, 2, 0},
        {128, 4096, 128, 4096, 32, 0, 0},
        {128, 4097, 128, 4096, 32, 1, 0},
        {128, 8192, 128, 4096, 32, 32, 0},
        {128, 8193, 128, 4096, 32, 32, 1},
        {0, 100, 1, 4096, 100, 0, 0},
        {100, 20000, 128, 4096, 32, 32, 3},
        {10000, 40000, 4096, 16384, 4, 4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "block " << c.blockSize << ", " << c.irLen << " taps");
        const std::vector<float> ir = kovwin::test::decayingResponse(c.irLen, 1);
        ImprovConv conv;
        EXPECT_TRUE(conv.init(c.blockSize, ir.data(), ir.size()));
        EXPECT_EQ(conv.headBlockLength(), c.head);
        EXPECT_EQ(conv.tailBlockLength(), c.tail);
        EXPECT_EQ(conv.head().segments(), c.headSegments);
        EXPECT_EQ(conv.firstTail().segments(), c.firstTailSegments);
        EXPECT_EQ(conv.tail().segments(), c.tailSegments);
    }
    const std::vector<float> ir = kovwin::test::decayingResponse(100, 1);
    ImprovConv conv;
    // An oversized block is refused, and headBlockLength stays 0.
    EXPECT_FALSE(conv.init(fftconvolver::Convolver::kMaxBlockSize + 1, ir.data(), ir.size()));
    EXPECT_EQ(conv.headBlockLength(), 0u);
}

TEST(ImprovConv, EmptyOrSilentResponsesAndResetOutputZeros)
{
    // Every tap here is 1e-7, so trimming removes the whole response.
    const std::vector<float> silent(5000, 1e-7f);
    const std::vector<float> loud = kovwin::test::decayingResponse(9000, 2);
    const std::vector<float> in = kovwin::test::randomSignal(300, 3);
    const std::vector<float> zeros(in.size(), 0.0f);
    ImprovConv conv;
    // Three routes to an empty convolver: a zero-length response, an all-quiet response, and reset
    // after a real init. Each route must write zeros over the 2.0 fill and leave the head empty.
    for (int step = 0; step < 3; ++step) {
        if (step == 0)
            EXPECT_TRUE(conv.init(128, loud.data(), 0));
        else if (step == 1)
            EXPECT_TRUE(conv.init(128, silent.data(), silent.size()));
        else {
            ASSERT_TRUE(conv.init(128, loud.data(), loud.size()));
            conv.reset();
        }
        std::vector<float> out(in.size(), 2.0f);
        conv.process(in.data(), out.data(), out.size());
        EXPECT_EQ(out, zeros) << "step " << step;
        EXPECT_EQ(conv.headBlockLength(), 0u);
        EXPECT_TRUE(conv.head().isEmpty());
    }
}

TEST(ImprovConv, ProcessAllocatesNothingWithAllThreeStages)
{
    const std::vector<float> ir = kovwin::test::decayingResponse(10000, 4);
    ImprovConv conv;
    ASSERT_TRUE(conv.init(128, ir.data(), ir.size()));
    // By the stage table, 10000 taps reach the tail stage, and 9000 samples span more than two
    // 4096-sample tail blocks, so the tail stage does real work during the count.
    EXPECT_EQ(kovwin::test::allocationsWhileStreaming(conv, 9000), 0u);
}

TEST(ImprovConv, ReinitialisingForgetsPrecomputedTailOutput)
{
    // The 9000 warm-up samples pass two tail blocks, so tail work has already run before init is
    // called again; none of it may reach the new output.
    kovwin::test::expectReinitialisingForgetsHistory<ImprovConv>(10000, 9000, 12000);
}

namespace {

// Records the order of the tail hooks and still does the work.
class HookRecorder : public ImprovConv {
public:
    // Hook calls in order: 's' for each start and 'w' for each wait.
    std::vector<char> calls;

protected:
    void startTailProcessing() override
    {
        calls.push_back('s');
        ImprovConv::startTailProcessing();
    }
    void waitTailProcessing() override
    {
        calls.push_back('w');
        ImprovConv::waitTailProcessing();
    }
};

} // namespace

TEST(ImprovConv, TailHooksWaitForTheLastJobBeforeStartingTheNextOncePerLongBlock)
{
    const std::size_t t = ImprovConv::kTailBlockSize;
    // 2t + 300 taps go past the head and first tail, so the tail stage exists. The 3t + 50 input
    // samples, processed in a single call, complete three tail blocks.
    const std::vector<float> ir = kovwin::test::decayingResponse(2 * t + 300, 9);
    const std::vector<float> in = kovwin::test::randomSignal(3 * t + 50, 10);
    HookRecorder recorder;
    ImprovConv plain;
    ASSERT_TRUE(recorder.init(128, ir.data(), ir.size()));
    ASSERT_TRUE(plain.init(128, ir.data(), ir.size()));
    std::vector<float> a(in.size()), b(in.size());
    recorder.process(in.data(), a.data(), a.size());
    plain.process(in.data(), b.data(), b.size());
    // The overrides call the base hooks, so recording must not change a single output sample.
    EXPECT_EQ(a, b);
    // One wait then one start per completed tail block, three blocks in all, with the wait always
    // first.
    EXPECT_EQ(recorder.calls, (std::vector<char>{'w', 's', 'w', 's', 'w', 's'}));

    // Without a tail stage the hooks are never called.
    HookRecorder shortResponse;
    // t + 10 taps fill the head with t taps and the first tail with the remaining 10, so no tail
    // stage is built.
    ASSERT_TRUE(shortResponse.init(128, ir.data(), t + 10));
    shortResponse.process(in.data(), a.data(), a.size());
    EXPECT_TRUE(shortResponse.calls.empty());
}
