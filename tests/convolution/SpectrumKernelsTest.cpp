/*
 * Tests the spectrum arithmetic: complex multiply-accumulate and element-wise buffer sums,
 * compared bit for bit with the scalar single-precision formula. The lengths sit around multiples
 * of 4 and 8. The public complexMultiplyAccumulate adds into its accumulator arrays in place. The
 * SSE2 and AVX loops in detail read the accumulators, write separate outputs, and return how many
 * leading bins they handled.
 */
#include "convolution/SpectrumKernelPaths.h"
#include "convolution/SpectrumKernels.h"

#include "TestSignals.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Fixed-seed random operands. The expected sums are computed in float in the formula's order, so
// exact equality is meaningful. For example, (1 + 2i)(3 + 4i) gives re 3 - 8 = -5 and im 4 + 6 =
// 10.
struct ProductCase {
    std::vector<float> reA, imA, reB, imB, accRe, accIm, expectedRe, expectedIm;
    explicit ProductCase(std::size_t n)
        : reA(kovwin::test::randomSignal(n, 1)), imA(kovwin::test::randomSignal(n, 2)),
          reB(kovwin::test::randomSignal(n, 3)), imB(kovwin::test::randomSignal(n, 4)),
          accRe(kovwin::test::randomSignal(n, 5)), accIm(kovwin::test::randomSignal(n, 6)), expectedRe(accRe),
          expectedIm(accIm)
    {
        for (std::size_t i = 0; i < n; ++i) {
            const float productRe = reA[i] * reB[i] - imA[i] * imB[i];
            const float productIm = reA[i] * imB[i] + imA[i] * reB[i];
            expectedRe[i] += productRe;
            expectedIm[i] += productIm;
        }
    }
};

// Zero checks that nothing is touched. The others fall just below, on and just above multiples of
// 4 and 8, so every length of scalar tail is exercised.
const std::size_t kLengths[] = {0, 1, 3, 4, 7, 8, 9, 15, 16, 17, 129};

} // namespace

// The vector loops and their scalar tails must give exactly the
// single-precision formula in every bin, whatever the length.
TEST(SpectrumKernels, ComplexMultiplyAccumulateGivesTheFormulaInEveryBin)
{
    for (std::size_t n : kLengths) {
        ProductCase c(n);
        fftconvolver::complexMultiplyAccumulate(c.accRe.data(), c.accIm.data(), c.reA.data(), c.imA.data(),
                                                c.reB.data(), c.imB.data(), n);
        EXPECT_EQ(c.accRe, c.expectedRe) << n;
        EXPECT_EQ(c.accIm, c.expectedIm) << n;
    }
}

TEST(SpectrumKernels, EveryVectorLoopGivesTheFormulaInTheBinsItDoes)
{
    using Loop = std::size_t (*)(float*, float*, const float*, const float*, const float*, const float*,
                                 const float*, const float*, std::size_t);
    // The SSE2 loop is always tested; the AVX loop only where the runtime check reports support.
    std::vector<Loop> loops = {&fftconvolver::detail::complexMultiplyAddSse2};
    if (fftconvolver::detail::avxSpectrumKernelsAvailable())
        loops.push_back(&fftconvolver::detail::complexMultiplyAddAvx);
    for (Loop loop : loops) {
        for (std::size_t n : kLengths) {
            ProductCase c(n);
            std::vector<float> outRe(n, 0.0f), outIm(n, 0.0f);
            const std::size_t done = loop(outRe.data(), outIm.data(), c.accRe.data(), c.accIm.data(), c.reA.data(),
                                          c.imA.data(), c.reB.data(), c.imB.data(), n);
            // A loop may stop short of n, leaving the rest to the scalar tail; only the bins it
            // reports are compared.
            ASSERT_LE(done, n);
            for (std::size_t i = 0; i < done; ++i) {
                EXPECT_EQ(outRe[i], c.expectedRe[i]) << n << "/" << i;
                EXPECT_EQ(outIm[i], c.expectedIm[i]) << n << "/" << i;
            }
        }
    }
}

TEST(SpectrumKernels, SumBuffersAddsEveryElement)
{
    // Lengths 1, 6 and 9 are not multiples of 4, so both the vector part and the remainder of the
    // sum are exercised.
    for (std::size_t n : {0u, 1u, 4u, 6u, 9u}) {
        const std::vector<float> a = kovwin::test::randomSignal(n, 7), b = kovwin::test::randomSignal(n, 8);
        std::vector<float> out(n), expected(n);
        for (std::size_t i = 0; i < n; ++i)
            expected[i] = a[i] + b[i];
        fftconvolver::sumBuffers(out.data(), a.data(), b.data(), n);
        EXPECT_EQ(out, expected) << n;
    }
}
