#pragma once

#include "convolution/FFTAbstract.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace audiofft {

// Real FFT in double precision: a radix-4 complex transform of n/2 points and
// a split step (see RealFftKernels.h). Conventions are those of FFTAbstract.
// All tables and the work buffer are built by init; forward and inverse only
// compute. One object serves one thread at a time (the work buffer is shared).
class R4Fft : public FFTAbstract {
public:
    R4Fft() = default;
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

    // The same transforms through the portable one-value-at-a-time kernels,
    // so that tests check that path on machines with vector instructions.
    void forwardPortable(const float* in, float* re, float* im);
    void inversePortable(float* out, const float* re, const float* im);

private:
    std::size_t size = 0;
    std::vector<std::uint32_t> bitReversal; // n/2 entries
    std::vector<double> tables;             // stage twiddles, then the split-step cos and sin
    std::vector<double> work;               // n entries: n/2 real parts, then n/2 imaginary parts
    std::size_t splitTableOffset = 0;
};

} // namespace audiofft
