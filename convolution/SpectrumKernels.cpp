/*
 * Implements the split-complex multiply-add and the buffer sum used by the convolvers.
 * complexMultiplyAdd runs the AVX loop when the build defines KOVWIN_AVX_KERNELS and the processor
 * reports AVX; otherwise it runs the SSE2 loop, which returns 0 when SSE2 is not compiled in. It
 * then hands the bins from the returned count up to n to the scalar loop.
 * complexMultiplyAccumulate is the same call with the accumulator and the output pointing at the
 * same arrays.
 */
#include "convolution/SpectrumKernels.h"

#include "convolution/DoubleLanes.h"
#include "convolution/SpectrumKernelPaths.h"

namespace fftconvolver {

namespace {

// One bin at a time; the vector loops below finish their tails with it.
inline void multiplyAddBins(float* outRe, float* outIm, const float* accRe, const float* accIm,
                            const float* reA, const float* imA, const float* reB, const float* imB,
                            std::size_t from, std::size_t to)
{
    // Same order as the vector loops (each product formed, then added to the accumulator), so tail
    // bins round like the vector bins; every input is read before its bin is written, so out may
    // alias acc.
    for (std::size_t i = from; i < to; ++i) {
        const float productRe = reA[i] * reB[i] - imA[i] * imB[i];
        const float productIm = reA[i] * imB[i] + imA[i] * reB[i];
        outRe[i] = accRe[i] + productRe;
        outIm[i] = accIm[i] + productIm;
    }
}

#if defined(KOVWIN_AVX_KERNELS)
// Decided once when the library loads, so the audio thread only reads it.
const bool processorHasAvx = [] {
    // The CPU model data has to be initialised before __builtin_cpu_supports is queried, because
    // this runs during static initialisation.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") != 0;
}();
#endif

} // namespace

namespace detail {

bool avxSpectrumKernelsAvailable()
{
#if defined(KOVWIN_AVX_KERNELS)
    return processorHasAvx;
#else
    return false;
#endif
}

std::size_t complexMultiplyAddSse2(float* outRe, float* outIm, const float* accRe, const float* accIm,
                                   const float* reA, const float* imA, const float* reB, const float* imB,
                                   std::size_t n)
{
#if KOVWIN_HAVE_SSE2
    std::size_t i = 0;
    // Whole runs of four only: for n = 10 it does bins 0 to 7 and returns 8, leaving bins 8 and 9
    // to the caller.
    for (; i + 4 <= n; i += 4) {
        const __m128 ar = _mm_loadu_ps(reA + i), ai = _mm_loadu_ps(imA + i);
        const __m128 br = _mm_loadu_ps(reB + i), bi = _mm_loadu_ps(imB + i);
        const __m128 productRe = _mm_sub_ps(_mm_mul_ps(ar, br), _mm_mul_ps(ai, bi));
        const __m128 productIm = _mm_add_ps(_mm_mul_ps(ar, bi), _mm_mul_ps(ai, br));
        _mm_storeu_ps(outRe + i, _mm_add_ps(_mm_loadu_ps(accRe + i), productRe));
        _mm_storeu_ps(outIm + i, _mm_add_ps(_mm_loadu_ps(accIm + i), productIm));
    }
    return i;
#else
    (void)outRe, (void)outIm, (void)accRe, (void)accIm, (void)reA, (void)imA, (void)reB, (void)imB, (void)n;
    return 0;
#endif
}

} // namespace detail

void complexMultiplyAdd(float* outRe, float* outIm, const float* accRe, const float* accIm, const float* reA,
                        const float* imA, const float* reB, const float* imB, std::size_t n)
{
    // Audio thread: no allocation, no locks.
#if defined(KOVWIN_AVX_KERNELS)
    const std::size_t done = processorHasAvx
        ? detail::complexMultiplyAddAvx(outRe, outIm, accRe, accIm, reA, imA, reB, imB, n)
        : detail::complexMultiplyAddSse2(outRe, outIm, accRe, accIm, reA, imA, reB, imB, n);
#else
    const std::size_t done = detail::complexMultiplyAddSse2(outRe, outIm, accRe, accIm, reA, imA, reB, imB, n);
#endif
    // done never exceeds n; when the vector loop covered every bin (n = 16 with AVX), this loop
    // does nothing.
    multiplyAddBins(outRe, outIm, accRe, accIm, reA, imA, reB, imB, done, n);
}

void complexMultiplyAccumulate(float* re, float* im, const float* reA, const float* imA, const float* reB,
                               const float* imB, std::size_t n)
{
    // Aliasing the accumulator with the output works because each bin, or run of bins, is loaded
    // before it is stored.
    complexMultiplyAdd(re, im, re, im, reA, imA, reB, imB, n);
}

void sumBuffers(float* out, const float* a, const float* b, std::size_t n)
{
    std::size_t i = 0;
#if KOVWIN_HAVE_SSE2
    // Same split as the multiply-add: runs of four, then the remaining one to three values one at
    // a time.
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps(out + i, _mm_add_ps(_mm_loadu_ps(a + i), _mm_loadu_ps(b + i)));
#endif
    for (; i < n; ++i)
        out[i] = a[i] + b[i];
}

} // namespace fftconvolver
