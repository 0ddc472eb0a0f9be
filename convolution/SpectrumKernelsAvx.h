#pragma once

#include <cstddef>

namespace fftconvolver::detail {

// The AVX loop of complexMultiplyAdd (see SpectrumKernels.h) over whole runs
// of eight bins; returns how many bins it did. Built only where the compiler
// targets x86-64; call only when the processor has AVX.
std::size_t complexMultiplyAddAvx(float* outRe, float* outIm, const float* accRe, const float* accIm,
                                  const float* reA, const float* imA, const float* reB, const float* imB,
                                  std::size_t n);

} // namespace fftconvolver::detail
