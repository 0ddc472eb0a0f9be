#pragma once

#include <cstddef>

namespace fftconvolver::detail {

// The vector loops of complexMultiplyAdd (see SpectrumKernels.h): each does
// whole runs of its width and returns how many bins it did; the caller
// finishes the rest one bin at a time. complexMultiplyAdd picks the widest
// the processor runs; tests call each directly.

// Four bins per operation (SSE2); 0 where SSE2 is not available.
std::size_t complexMultiplyAddSse2(float* outRe, float* outIm, const float* accRe, const float* accIm,
                                   const float* reA, const float* imA, const float* reB, const float* imB,
                                   std::size_t n);

// Eight bins per operation. Built only where the compiler targets x86-64;
// call only when avxSpectrumKernelsAvailable().
std::size_t complexMultiplyAddAvx(float* outRe, float* outIm, const float* accRe, const float* accIm,
                                  const float* reA, const float* imA, const float* reB, const float* imB,
                                  std::size_t n);

bool avxSpectrumKernelsAvailable();

} // namespace fftconvolver::detail
