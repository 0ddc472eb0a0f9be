/*
 * Keeps a split half-spectrum's real and imaginary arrays sized to its bin count, and runs
 * multiply-accumulate over this segment's bins, so a and b need at least that many.
 */
#include "convolution/ComplexSegment.h"

#include "convolution/SpectrumKernels.h"

namespace fftconvolver {

void ComplexSegment::resize(std::size_t n)
{
    real.resize(n);
    imaginary.resize(n);
    bins = n;
}

void ComplexSegment::clear()
{
    real.clear();
    imaginary.clear();
    bins = 0;
}

void ComplexSegment::setZero()
{
    real.setZero();
    imaginary.setZero();
}

void ComplexSegment::multiplyAccumulate(const ComplexSegment& a, const ComplexSegment& b)
{
    complexMultiplyAccumulate(re(), im(), a.re(), a.im(), b.re(), b.im(), bins);
}

} // namespace fftconvolver
