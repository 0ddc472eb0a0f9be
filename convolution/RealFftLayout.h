#pragma once

#include <cstddef>
#include <cstdint>

namespace audiofft::detail {

// Everything a transform of one length needs; the arrays belong to R4Fft.
// Shared by the kernels of every instruction set, so it holds data only.
struct RealFftLayout {
    std::size_t n;                      // real length
    std::size_t half;                   // N = n/2 complex points
    const std::uint32_t* bitReversal;   // N entries
    const double* stageTwiddles;        // radix-4 passes with twiddles, smallest span first
    const double* splitCos;             // cos(2*pi*k/n) / 2, k = 0 ... N/2
    const double* splitSin;             // sin(2*pi*k/n) / 2, k = 0 ... N/2
    double* workRe;                     // N entries
    double* workIm;                     // N entries
};

using RealForwardKernel = void (*)(const RealFftLayout&, const float* in, float* re, float* im);
using RealInverseKernel = void (*)(const RealFftLayout&, float* out, const float* re, const float* im);

// The AVX kernels, in their own translation unit (built only where the
// compiler targets x86-64); callers check the processor first.
void realForwardAvx(const RealFftLayout& layout, const float* in, float* re, float* im);
void realInverseAvx(const RealFftLayout& layout, float* out, const float* re, const float* im);

} // namespace audiofft::detail
