#include "convolution/SpectrumKernels.h"

#include "TestSignals.h"

#include <gtest/gtest.h>

#include <vector>

// The vector loops and their scalar tails must give exactly the
// single-precision formula in every bin, whatever the length.
TEST(SpectrumKernels, ComplexMultiplyAccumulateGivesTheFormulaInEveryBin)
{
    for (std::size_t n : {0u, 1u, 3u, 4u, 7u, 8u, 9u, 15u, 16u, 17u, 129u}) {
        const std::vector<float> reA = kovwin::test::randomSignal(n, 1), imA = kovwin::test::randomSignal(n, 2);
        const std::vector<float> reB = kovwin::test::randomSignal(n, 3), imB = kovwin::test::randomSignal(n, 4);
        std::vector<float> re = kovwin::test::randomSignal(n, 5), im = kovwin::test::randomSignal(n, 6);
        std::vector<float> expectedRe = re, expectedIm = im;
        for (std::size_t i = 0; i < n; ++i) {
            const float productRe = reA[i] * reB[i] - imA[i] * imB[i];
            const float productIm = reA[i] * imB[i] + imA[i] * reB[i];
            expectedRe[i] += productRe;
            expectedIm[i] += productIm;
        }
        fftconvolver::complexMultiplyAccumulate(re.data(), im.data(), reA.data(), imA.data(), reB.data(), imB.data(), n);
        EXPECT_EQ(re, expectedRe) << n;
        EXPECT_EQ(im, expectedIm) << n;
    }
}

TEST(SpectrumKernels, SumBuffersAddsEveryElement)
{
    for (std::size_t n : {0u, 1u, 4u, 6u, 9u}) {
        const std::vector<float> a = kovwin::test::randomSignal(n, 7), b = kovwin::test::randomSignal(n, 8);
        std::vector<float> out(n), expected(n);
        for (std::size_t i = 0; i < n; ++i)
            expected[i] = a[i] + b[i];
        fftconvolver::sumBuffers(out.data(), a.data(), b.data(), n);
        EXPECT_EQ(out, expected) << n;
    }
}
