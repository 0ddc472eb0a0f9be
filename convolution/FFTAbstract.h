#pragma once

#include <cstddef>

namespace audiofft {

// A real discrete Fourier transform of one length at a time.
//
// forward is unscaled with the kernel e^(-2*pi*i*j*k/n): re[k] + i*im[k] =
// sum_j x[j] * e^(-2*pi*i*j*k/n) for k = 0 ... n/2, and im[0] and im[n/2] are
// exactly 0. inverse is scaled by 1/n, so inverse(forward(x)) returns x; it
// ignores im[0] and im[n/2]. Samples cross the interface in single precision,
// the spectrum in split form (separate arrays of n/2 + 1 floats).
class FFTAbstract {
public:
    virtual ~FFTAbstract() = default;

    // Prepares transforms of length n: 0 (release everything) or a power of
    // two of at least 2. May allocate.
    virtual void init(std::size_t n) = 0;

    // Audio thread: no allocation, no locks.
    virtual void forward(const float* in, float* re, float* im) = 0;

    // Audio thread: no allocation, no locks.
    virtual void inverse(float* out, const float* re, const float* im) = 0;
};

} // namespace audiofft
