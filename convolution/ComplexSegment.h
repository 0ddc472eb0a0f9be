#pragma once

#include "convolution/Buffer.h"

#include <cstddef>

namespace fftconvolver {

// One half-spectrum in split form: size complex bins as separate real and
// imaginary arrays.
class ComplexSegment {
public:
    ComplexSegment() = default;
    explicit ComplexSegment(std::size_t binCount) { resize(binCount); }

    // Reallocates when the bin count changes; always leaves every bin zero.
    void resize(std::size_t bins);
    void clear();
    void setZero();

    // this += a * b over this segment's bins. Audio thread: no allocation.
    void multiplyAccumulate(const ComplexSegment& a, const ComplexSegment& b);

    std::size_t size() const { return bins; }
    float* re() { return real.data(); }
    float* im() { return imaginary.data(); }
    const float* re() const { return real.data(); }
    const float* im() const { return imaginary.data(); }

private:
    std::size_t bins = 0;
    Buffer<float> real;
    Buffer<float> imaginary;
};

} // namespace fftconvolver
