#include "convolution/R4Fft.h"

#include "convolution/RealFftKernels.h"

#include <cmath>
#include <utility>

namespace audiofft {

namespace {

// The bit-reversal table holds 32-bit indices of the n/2 complex points.
constexpr std::size_t kMaxLength = std::size_t{1} << 32;

bool isSupportedLength(std::size_t n)
{
    return n >= 2 && n <= kMaxLength && (n & (n - 1)) == 0;
}

// cos and sin of 2*pi*k/n with the symmetries of the circle applied exactly,
// so quarter and eighth turns give exact 0, 1 and matching magnitudes.
void unitCirclePoint(std::size_t k, std::size_t n, double& cosine, double& sine)
{
    k %= n;
    // Work in eighths of a turn: reduce to an angle in [0, pi/4].
    const std::size_t eighth = k * 8 / n;
    const std::size_t withinEighth = k * 8 - eighth * n; // 8k mod n
    const bool mirrored = (eighth & 1) != 0;
    const std::size_t offset = mirrored ? n - withinEighth : withinEighth;
    const long double pi = 3.141592653589793238462643383279502884L;
    const long double angle = pi * static_cast<long double>(offset) / (4.0L * static_cast<long double>(n));
    long double c = std::cos(angle);
    long double s = std::sin(angle);
    if (offset == 0) {
        c = 1.0L;
        s = 0.0L;
    } else if (offset == n) { // exactly an eighth of a turn
        c = s = std::sqrt(0.5L);
    }
    if (mirrored)
        std::swap(c, s);
    // Rotate by the quarter turns (eighth / 2).
    long double x = c, y = s;
    switch ((eighth / 2) & 3) {
    case 0: break;
    case 1: x = -s; y = c; break;
    case 2: x = -c; y = -s; break;
    default: x = s; y = -c; break;
    }
    cosine = static_cast<double>(x);
    sine = static_cast<double>(y);
}

} // namespace

void R4Fft::init(std::size_t n)
{
    if (n == size)
        return;
    // Empty first: if an allocation below throws, the object stays usable
    // (its transforms do nothing) instead of pointing at released tables.
    size = 0;
    layout = detail::RealFftLayout{};
    if (!isSupportedLength(n)) {
        std::vector<std::uint32_t>().swap(bitReversal);
        std::vector<double>().swap(tables);
        std::vector<double>().swap(work);
        return;
    }

    const std::size_t half = n / 2;
    std::size_t bits = 0;
    while ((std::size_t{1} << bits) < half)
        ++bits;
    bitReversal.assign(half, 0);
    for (std::size_t m = 0; m < half; ++m) {
        std::size_t reversed = 0;
        for (std::size_t b = 0; b < bits; ++b)
            if (m & (std::size_t{1} << b))
                reversed |= std::size_t{1} << (bits - 1 - b);
        bitReversal[m] = static_cast<std::uint32_t>(reversed);
    }

    const std::size_t firstQuarter = detail::firstTwiddledQuarter(half);
    std::size_t stageTotal = 0;
    for (std::size_t q = firstQuarter; q * 4 <= half; q *= 4)
        stageTotal += detail::stageTwiddleCount(q);
    const std::size_t splitEntries = half / 2 + 1;
    tables.assign(stageTotal + 2 * splitEntries, 0.0);

    double* stage = tables.data();
    for (std::size_t q = firstQuarter; q * 4 <= half; q *= 4) {
        const std::size_t span = 4 * q;
        for (std::size_t j = 0; j < q; ++j) {
            for (std::size_t power = 1; power <= 3; ++power) {
                double c = 0.0, s = 0.0;
                unitCirclePoint(power * j, span, c, s);
                // e^(-2*pi*i*power*j/span)
                stage[(2 * power - 2) * q + j] = c;
                stage[(2 * power - 1) * q + j] = -s;
            }
        }
        stage += detail::stageTwiddleCount(q);
    }
    double* splitCos = tables.data() + stageTotal;
    double* splitSin = splitCos + splitEntries;
    for (std::size_t k = 0; k < splitEntries; ++k) {
        double c = 0.0, s = 0.0;
        unitCirclePoint(k, n, c, s);
        splitCos[k] = 0.5 * c;
        splitSin[k] = 0.5 * s;
    }

    work.assign(n, 0.0);
    size = n;
    layout.n = n;
    layout.half = half;
    layout.bitReversal = bitReversal.data();
    layout.stageTwiddles = tables.data();
    layout.splitCos = splitCos;
    layout.splitSin = splitSin;
    layout.workRe = work.data();
    layout.workIm = work.data() + half;
}

R4Fft::R4Fft()
{
    const FftKernels fastest = supports(FftKernels::avx) ? FftKernels::avx : FftKernels::sse2;
    if (!useKernels(fastest))
        useKernels(FftKernels::portable);
}

bool R4Fft::supports(FftKernels kernels)
{
    switch (kernels) {
    case FftKernels::portable:
        return true;
    case FftKernels::sse2:
        return KOVWIN_HAVE_SSE2 != 0;
    case FftKernels::avx:
#if defined(KOVWIN_AVX_KERNELS) && (defined(__GNUC__) || defined(__clang__))
        // Safe (and needed) even when called before static construction ends.
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx");
#else
        return false;
#endif
    }
    return false;
}

bool R4Fft::useKernels(FftKernels kernels)
{
    if (!supports(kernels))
        return false;
    switch (kernels) {
    case FftKernels::portable:
        forwardKernel = &detail::realForward<double>;
        inverseKernel = &detail::realInverse<double>;
        break;
    case FftKernels::sse2:
#if KOVWIN_HAVE_SSE2
        forwardKernel = &detail::realForward<detail::DoublePair>;
        inverseKernel = &detail::realInverse<detail::DoublePair>;
#endif
        break;
    case FftKernels::avx:
#if defined(KOVWIN_AVX_KERNELS)
        forwardKernel = &detail::realForwardAvx;
        inverseKernel = &detail::realInverseAvx;
#endif
        break;
    }
    return true;
}

void R4Fft::forward(const float* in, float* re, float* im)
{
    // Audio thread: no allocation, no locks.
    if (size != 0)
        forwardKernel(layout, in, re, im);
}

void R4Fft::inverse(float* out, const float* re, const float* im)
{
    // Audio thread: no allocation, no locks.
    if (size != 0)
        inverseKernel(layout, out, re, im);
}

} // namespace audiofft
