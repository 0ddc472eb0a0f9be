#pragma once

#include "convolution/FFTAbstract.h"
#include "convolution/RealFftLayout.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace audiofft {

// The kernel sets the transform can run: one value at a time (any processor),
// two doubles per operation (SSE2, every x86-64 processor) and four (AVX).
enum class FftKernels { portable, sse2, avx };

// Real FFT in double precision: a radix-4 complex transform of n/2 points and
// a split step (see RealFftKernels.h). Conventions are those of FFTAbstract.
// All tables and the work buffer are built by init; forward and inverse only
// compute. One object serves one thread at a time (the work buffer is shared).
class R4Fft : public FFTAbstract {
public:
    // Starts with the fastest kernels this processor runs.
    R4Fft();
    ~R4Fft() override = default;

    // n must be 0 or a power of two of at least 2. Any other length leaves
    // the object empty, and an empty object's forward and inverse do nothing,
    // so a wrong length can never write past the caller's arrays.
    // Re-initialising with the current length is free.
    void init(std::size_t n) override;

    // Audio thread: no allocation, no locks. Reads n floats, writes n/2 + 1
    // floats to each of re and im.
    void forward(const float* in, float* re, float* im) override;

    // Audio thread: no allocation, no locks. Reads re[0 ... n/2] and
    // im[1 ... n/2 - 1], writes n floats.
    void inverse(float* out, const float* re, const float* im) override;

    std::size_t length() const { return size; }

    // Whether this build and processor can run a kernel set.
    static bool supports(FftKernels kernels);
    // Switches to another kernel set (all give the same results within
    // rounding), for tests and benchmarks; false if it is not supported.
    bool useKernels(FftKernels kernels);

private:
    std::size_t size = 0;
    std::vector<std::uint32_t> bitReversal; // n/2 entries
    std::vector<double> tables;             // stage twiddles, then the split-step cos and sin
    std::vector<double> work;               // n entries: n/2 real parts, then n/2 imaginary parts
    detail::RealFftLayout layout{};
    detail::RealForwardKernel forwardKernel = nullptr;
    detail::RealInverseKernel inverseKernel = nullptr;
};

} // namespace audiofft
