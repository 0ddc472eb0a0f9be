#pragma once

// Single-precision lane sets for arithmetic written once over a lane type:
// each offers a value type V with add, sub, mul and splat, one value per lane
// and no other rounding than the instruction's own. ScalarLanes is one plain
// float; SseLanes four floats in an SSE register (every x86-64 processor);
// Avx2Lanes eight in an AVX register, for code that runs only after
// checking the processor.
//
// Avx2Lanes's functions carry their instruction set themselves, so this
// header has one compiled form in every translation unit and may be
// included before a source file switches its target.

struct ScalarLanes {
    using V = float;
    static V add(V a, V b) { return a + b; }
    static V sub(V a, V b) { return a - b; }
    static V mul(V a, V b) { return a * b; }
    static V splat(float value) { return value; }
};

#if defined(__SSE2__)
#include <emmintrin.h>

struct SseLanes {
    using V = __m128;
    static V add(V a, V b) { return _mm_add_ps(a, b); }
    static V sub(V a, V b) { return _mm_sub_ps(a, b); }
    static V mul(V a, V b) { return _mm_mul_ps(a, b); }
    static V splat(float value) { return _mm_set1_ps(value); }
};
#endif

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>

#define KOVWIN_AVX2_FUNCTION __attribute__((target("avx2")))

struct Avx2Lanes {
    using V = __m256;
    KOVWIN_AVX2_FUNCTION static V add(V a, V b) { return _mm256_add_ps(a, b); }
    KOVWIN_AVX2_FUNCTION static V sub(V a, V b) { return _mm256_sub_ps(a, b); }
    KOVWIN_AVX2_FUNCTION static V mul(V a, V b) { return _mm256_mul_ps(a, b); }
    KOVWIN_AVX2_FUNCTION static V splat(float value) { return _mm256_set1_ps(value); }
};
#endif
