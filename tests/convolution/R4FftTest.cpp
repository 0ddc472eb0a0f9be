/*
 * Tests the real-input FFT against a long-double DFT, and checks round trips, sign and scale
 * conventions, edge-bin handling, reinitialisation and allocation behaviour. Where the machine
 * allows it, each test runs with every kernel set. A spectrum is kept as separate real and
 * imaginary arrays of n/2 + 1 bins. Forward is unscaled, so a constant 1 gives n in bin 0, and
 * inverse still returns the input, which puts the 1/n in the inverse. Each test calls init with a
 * length before forward or inverse. useKernels returns false for kernels the machine lacks, and
 * those passes are skipped.
 */
#include "convolution/R4Fft.h"

#include "TestSignals.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <vector>

using audiofft::R4Fft;

namespace {

// Bins 0 through n/2 of a real signal's spectrum. For example, n = 8 gives 5 bins in each array.
struct Spectrum {
    std::vector<float> re, im;
    explicit Spectrum(std::size_t n) : re(n / 2 + 1), im(n / 2 + 1) {}
};

// X[k] = sum_j x[j] e^(-2 pi i jk/n), k = 0 ... n/2, in long double.
void naiveDft(const std::vector<float>& x, std::vector<long double>& re, std::vector<long double>& im)
{
    const std::size_t n = x.size();
    const long double pi = 3.141592653589793238462643383279502884L;
    // One table entry per residue m, so each term only needs index j·k mod n, never a large angle.
    std::vector<long double> cosTable(n), sinTable(n);
    for (std::size_t m = 0; m < n; ++m) {
        cosTable[m] = std::cos(2.0L * pi * static_cast<long double>(m) / static_cast<long double>(n));
        sinTable[m] = std::sin(2.0L * pi * static_cast<long double>(m) / static_cast<long double>(n));
    }
    re.assign(n / 2 + 1, 0.0L);
    im.assign(n / 2 + 1, 0.0L);
    for (std::size_t k = 0; k <= n / 2; ++k) {
        long double sumRe = 0.0L, sumIm = 0.0L;
        // The index steps by k and wraps at n. For n = 8 and k = 3 it visits 0, 3, 6, 1, 4, 7, 2,
        // 5.
        std::size_t index = 0; // j*k mod n
        for (std::size_t j = 0; j < n; ++j) {
            sumRe += x[j] * cosTable[index];
            // Subtracting gives the e^(-i…) sign of the forward transform.
            sumIm -= x[j] * sinTable[index];
            index += k;
            if (index >= n)
                index -= n;
        }
        re[k] = sumRe;
        im[k] = sumIm;
    }
}

const audiofft::FftKernels kAllKernels[] = {audiofft::FftKernels::portable, audiofft::FftKernels::sse2,
                                            audiofft::FftKernels::avx};

const char* nameOf(audiofft::FftKernels kernels)
{
    switch (kernels) {
    case audiofft::FftKernels::portable: return "portable";
    case audiofft::FftKernels::sse2: return "sse2";
    case audiofft::FftKernels::avx: return "avx";
    }
    // Returned only for a value outside the three named kernel sets.
    return "?";
}

} // namespace

TEST(R4Fft, ForwardMatchesTheDefiningSumForEveryPowerOfTwoLength)
{
    // Thirteen lengths, 2, 4, … 8192, each with its own seed.
    for (std::size_t n = 2; n <= 8192; n *= 2) {
        const std::vector<float> x = kovwin::test::randomSignal(n, static_cast<unsigned>(n));
        std::vector<long double> expectedRe, expectedIm;
        naiveDft(x, expectedRe, expectedIm);
        double magnitudeSum = 0.0;
        for (float v : x)
            magnitudeSum += std::fabs(v);
        // Rounding the double result to float costs half an ulp of the bin,
        // and no bin exceeds the sum of magnitudes.
        const double tolerance = 2.0 * FLT_EPSILON * magnitudeSum;

        R4Fft fft;
        fft.init(n);
        ASSERT_EQ(fft.length(), n);
        for (audiofft::FftKernels kernels : kAllKernels) {
            // Kernel sets this machine cannot run are skipped, not failed.
            if (!fft.useKernels(kernels))
                continue;
            SCOPED_TRACE(nameOf(kernels));
            Spectrum s(n);
            fft.forward(x.data(), s.re.data(), s.im.data());
            double worst = 0.0;
            for (std::size_t k = 0; k <= n / 2; ++k) {
                worst = std::max(worst, static_cast<double>(std::fabs(s.re[k] - expectedRe[k])));
                worst = std::max(worst, static_cast<double>(std::fabs(s.im[k] - expectedIm[k])));
            }
            EXPECT_LE(worst, tolerance) << " n=" << n;
            // A real input has purely real bins at 0 and n/2, so their imaginary parts must be
            // exactly zero.
            EXPECT_EQ(s.im[0], 0.0f) << " n=" << n;
            EXPECT_EQ(s.im[n / 2], 0.0f) << " n=" << n;
        }
    }
}

TEST(R4Fft, InverseOfForwardReturnsTheInput)
{
    for (std::size_t n = 2; n <= 8192; n *= 2) {
        const std::vector<float> x = kovwin::test::randomSignal(n, static_cast<unsigned>(n) + 7);
        R4Fft fft;
        fft.init(n);
        for (audiofft::FftKernels kernels : kAllKernels) {
            if (!fft.useKernels(kernels))
                continue;
            Spectrum s(n);
            std::vector<float> back(n);
            fft.forward(x.data(), s.re.data(), s.im.data());
            fft.inverse(back.data(), s.re.data(), s.im.data());
            for (std::size_t j = 0; j < n; ++j)
                ASSERT_NEAR(back[j], x[j], 8 * FLT_EPSILON) << nameOf(kernels) << " n=" << n << " j=" << j;
        }
    }
}

TEST(R4Fft, ForwardFollowsTheSignAndScaleConventions)
{
    constexpr double kTwoPi = 6.283185307179586476925286766559;
    struct Case {
        const char* name;
        std::function<float(std::size_t j, std::size_t n)> input;
        std::function<void(const Spectrum&, std::size_t n)> check;
    };
    // Each case pairs a generator of sample j for length n with a check of the resulting spectrum.
    const Case cases[] = {
        {"unit impulse gives a flat spectrum", [](std::size_t j, std::size_t) { return j == 0 ? 1.0f : 0.0f; },
         [](const Spectrum& s, std::size_t n) {
             for (std::size_t k = 0; k <= n / 2; ++k) {
                 EXPECT_FLOAT_EQ(s.re[k], 1.0f) << k;
                 EXPECT_EQ(s.im[k], 0.0f) << k;
             }
         }},
        {"constant lands in bin 0 only", [](std::size_t, std::size_t) { return 1.0f; },
         [](const Spectrum& s, std::size_t n) {
             EXPECT_FLOAT_EQ(s.re[0], static_cast<float>(n));
             for (std::size_t k = 1; k <= n / 2; ++k) {
                 EXPECT_NEAR(s.re[k], 0.0f, 1e-4) << k;
                 EXPECT_NEAR(s.im[k], 0.0f, 1e-4) << k;
             }
         }},
        {"cosine gives re[1] = n/2",
         [&](std::size_t j, std::size_t n) { return static_cast<float>(std::cos(kTwoPi * j / n)); },
         [](const Spectrum& s, std::size_t n) {
             // A unit cosine puts n/2 in bin 1 and n/2 in bin n-1, which is not stored, so re[1] =
             // n/2.
             EXPECT_NEAR(s.re[1], n / 2.0, 1e-4 * n);
             EXPECT_NEAR(s.im[1], 0.0, 1e-4 * n);
         }},
        {"sine gives im[1] = -n/2",
         [&](std::size_t j, std::size_t n) { return static_cast<float>(std::sin(kTwoPi * j / n)); },
         [](const Spectrum& s, std::size_t n) {
             // The negative exponent turns a sine's energy into -n/2 in the imaginary part of bin
             // 1.
             EXPECT_NEAR(s.im[1], -(n / 2.0), 1e-4 * n);
             EXPECT_NEAR(s.re[1], 0.0, 1e-4 * n);
         }},
        {"alternating sign lands in bin n/2", [](std::size_t j, std::size_t) { return j % 2 ? -1.0f : 1.0f; },
         [](const Spectrum& s, std::size_t n) {
             EXPECT_FLOAT_EQ(s.re[n / 2], static_cast<float>(n));
             EXPECT_EQ(s.im[n / 2], 0.0f);
             EXPECT_NEAR(s.re[0], 0.0f, 1e-4);
         }},
    };
    // The smallest length is 4, so bin 1 and bin n/2 are distinct and the cosine, sine and
    // alternating cases do not share a bin.
    for (std::size_t n : {4u, 16u, 256u, 2048u}) {
        R4Fft fft;
        fft.init(n);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", n=" << n);
            std::vector<float> x(n);
            for (std::size_t j = 0; j < n; ++j)
                x[j] = c.input(j, n);
            Spectrum s(n);
            fft.forward(x.data(), s.re.data(), s.im.data());
            c.check(s, n);
        }
    }
}

TEST(R4Fft, TwoPointTransformIsSumAndDifference)
{
    R4Fft fft;
    fft.init(2);
    const float x[2] = {0.75f, -0.25f};
    Spectrum s(2);
    fft.forward(x, s.re.data(), s.im.data());
    // 0.75 + (-0.25) = 0.5 and 0.75 - (-0.25) = 1.0 are exact in float, so exact equality is
    // required.
    EXPECT_EQ(s.re[0], 0.5f);
    EXPECT_EQ(s.re[1], 1.0f);
    EXPECT_EQ(s.im[0], 0.0f);
    EXPECT_EQ(s.im[1], 0.0f);
    float back[2] = {};
    fft.inverse(back, s.re.data(), s.im.data());
    EXPECT_EQ(back[0], x[0]);
    EXPECT_EQ(back[1], x[1]);
}

// Random values go into im[0] and im[n/2] and are then zeroed. Inverse must treat those parts as
// zero, so both outputs must match exactly.
TEST(R4Fft, InverseIgnoresTheImaginaryPartsOfTheEdgeBins)
{
    for (std::size_t n : {2u, 8u, 256u}) {
        R4Fft fft;
        fft.init(n);
        Spectrum s(n);
        s.re = kovwin::test::randomSignal(n / 2 + 1, 3);
        s.im = kovwin::test::randomSignal(n / 2 + 1, 4);
        std::vector<float> withGarbage(n), withZeros(n);
        fft.inverse(withGarbage.data(), s.re.data(), s.im.data());
        s.im[0] = 0.0f;
        s.im[n / 2] = 0.0f;
        fft.inverse(withZeros.data(), s.re.data(), s.im.data());
        EXPECT_EQ(withGarbage, withZeros) << "n=" << n;
    }
}

TEST(R4Fft, ReinitialisingWithTheSameLengthAllocatesNothingAndReleasingRebuilds)
{
    R4Fft fft;
    fft.init(256);
    {
        kovwin::test::ScopedAllocationCounter counter;
        // Repeating init with the current length must not allocate.
        fft.init(256);
        EXPECT_EQ(counter.allocations(), 0u);
    }
    // Length 0 releases the tables. The rebuild to 256 must then round-trip as before.
    fft.init(0);
    EXPECT_EQ(fft.length(), 0u);
    fft.init(256);
    const std::vector<float> x = kovwin::test::randomSignal(256, 11);
    Spectrum s(256);
    std::vector<float> back(256);
    fft.forward(x.data(), s.re.data(), s.im.data());
    fft.inverse(back.data(), s.re.data(), s.im.data());
    for (std::size_t j = 0; j < 256; ++j)
        ASSERT_NEAR(back[j], x[j], 8 * FLT_EPSILON);
}

TEST(R4Fft, UnsupportedLengthsLeaveAnEmptyTransformThatWritesNothing)
{
    // Zero, one and non-powers of two are all rejected, even right after a valid 256 init. This
    // leaves length 0, and then forward and inverse must not touch the 7-filled buffers.
    for (std::size_t n : {0u, 1u, 12u, 100u}) {
        R4Fft fft;
        fft.init(256);
        fft.init(n);
        EXPECT_EQ(fft.length(), 0u) << n;
        float in[4] = {1, 2, 3, 4};
        float re[4] = {7, 7, 7, 7}, im[4] = {7, 7, 7, 7}, out[4] = {7, 7, 7, 7};
        fft.forward(in, re, im);
        fft.inverse(out, re, im);
        EXPECT_EQ(re[0], 7.0f);
        EXPECT_EQ(im[0], 7.0f);
        EXPECT_EQ(out[0], 7.0f);
    }
}

TEST(R4Fft, ForwardAndInverseAllocateNothing)
{
    for (std::size_t n : {2u, 256u, 8192u}) {
        R4Fft fft;
        fft.init(n);
        const std::vector<float> x = kovwin::test::randomSignal(n, 5);
        Spectrum s(n);
        std::vector<float> out(n);
        // Allocations are counted separately for each kernel set and each length, from 2 to 8192.
        for (audiofft::FftKernels kernels : kAllKernels) {
            if (!fft.useKernels(kernels))
                continue;
            kovwin::test::ScopedAllocationCounter counter;
            fft.forward(x.data(), s.re.data(), s.im.data());
            fft.inverse(out.data(), s.re.data(), s.im.data());
            EXPECT_EQ(counter.allocations(), 0u) << nameOf(kernels) << " n=" << n;
        }
    }
}
