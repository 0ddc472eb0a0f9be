// The spectrum product at eight bins per operation. This file alone is
// compiled for AVX; SpectrumKernels.cpp calls it only after checking the
// processor.

#include "convolution/SpectrumKernelPaths.h"

#if defined(__AVX__)
#include <immintrin.h>

namespace fftconvolver::detail {

std::size_t complexMultiplyAddAvx(float* outRe, float* outIm, const float* accRe, const float* accIm,
                                  const float* reA, const float* imA, const float* reB, const float* imB,
                                  std::size_t n)
{
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256 ar = _mm256_loadu_ps(reA + i), ai = _mm256_loadu_ps(imA + i);
        const __m256 br = _mm256_loadu_ps(reB + i), bi = _mm256_loadu_ps(imB + i);
        const __m256 productRe = _mm256_sub_ps(_mm256_mul_ps(ar, br), _mm256_mul_ps(ai, bi));
        const __m256 productIm = _mm256_add_ps(_mm256_mul_ps(ar, bi), _mm256_mul_ps(ai, br));
        _mm256_storeu_ps(outRe + i, _mm256_add_ps(_mm256_loadu_ps(accRe + i), productRe));
        _mm256_storeu_ps(outIm + i, _mm256_add_ps(_mm256_loadu_ps(accIm + i), productIm));
    }
    _mm256_zeroupper();
    return i;
}

} // namespace fftconvolver::detail
#endif
