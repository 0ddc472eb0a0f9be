// The transform kernels at four doubles per operation. This file alone is
// compiled for AVX; R4Fft calls it only after checking the processor.

#include "convolution/RealFftKernels.h"

#if defined(__AVX__)
namespace audiofft::detail {

void realForwardAvx(const RealFftLayout& layout, const float* in, float* re, float* im)
{
    realForward<DoubleQuad>(layout, in, re, im);
}

void realInverseAvx(const RealFftLayout& layout, float* out, const float* re, const float* im)
{
    realInverse<DoubleQuad>(layout, out, re, im);
}

} // namespace audiofft::detail
#endif
