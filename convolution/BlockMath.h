#pragma once

#include <cmath>
#include <cstddef>

namespace fftconvolver {

// Trailing taps quieter than this are dropped from a response: they are
// inaudible and would only cost segments.
constexpr float kSilentTap = 1e-6f;

// The length of ir once its quiet tail (taps below kSilentTap) is dropped.
inline std::size_t trimmedResponseLength(const float* ir, std::size_t irLen)
{
    while (irLen > 0 && std::fabs(ir[irLen - 1]) < kSilentTap)
        --irLen;
    return irLen;
}

// The smallest power of two not below n (1 for n = 0). Callers keep n far
// below the top of the range.
inline std::size_t nextPowerOfTwo(std::size_t n)
{
    std::size_t power = 1;
    while (power < n)
        power <<= 1;
    return power;
}

} // namespace fftconvolver
