#pragma once

#include <cstddef>

namespace fftconvolver {

// The vector kernels of the convolvers, on split complex arrays. All run on
// the audio thread: no allocation, no locks. Results are those of the
// single-precision formulas, whether or not vector instructions are used.

// re[i] += reA[i]*reB[i] - imA[i]*imB[i]; im[i] += reA[i]*imB[i] + imA[i]*reB[i]
// (each product term formed first, then added to the accumulator).
void complexMultiplyAccumulate(float* re, float* im, const float* reA, const float* imA, const float* reB,
                               const float* imB, std::size_t n);

// out[i] = a[i] + b[i].
void sumBuffers(float* out, const float* a, const float* b, std::size_t n);

// The accumulate above with the accumulator read from one array and the sum
// written to another: outRe[i] = accRe[i] + (reA[i]*reB[i] - imA[i]*imB[i]),
// likewise for im. Saves a copy when a fixed sum gets one more product.
void complexMultiplyAdd(float* outRe, float* outIm, const float* accRe, const float* accIm, const float* reA,
                        const float* imA, const float* reB, const float* imB, std::size_t n);

} // namespace fftconvolver
