#pragma once

// The transform's arithmetic is written once over a "lane" type: plain double
// (one value at a time, the portable path) or DoublePair (two doubles in one
// SSE2 register, the baseline of every x86-64 processor). Kernels are
// templates over the lane type, so both paths share one formulation and the
// tests can check the portable one on machines that have SSE2.
//
// The kernels are compiled once per instruction set (the AVX ones in their
// own source file); every definition here and in RealFftKernels.h sits in an
// inline namespace named after the instruction set of its translation unit,
// so the linker can never swap an AVX-encoded copy of a shared inline
// function into the baseline path.
//
// Every lane type offers: width; load/store of doubles; loadReversed and
// storeReversed, which take the width values that end at the given address
// in descending order; and the same four for floats (converted).

#include <cstddef>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define KOVWIN_HAVE_SSE2 1
#else
#define KOVWIN_HAVE_SSE2 0
#endif
#if defined(__AVX__)
#include <immintrin.h>
#define KOVWIN_LANE_ISA isa_avx
#else
#define KOVWIN_LANE_ISA isa_base
#endif

namespace audiofft::detail {
inline namespace KOVWIN_LANE_ISA {

template <typename V>
struct Lanes;

template <>
struct Lanes<double> {
    static constexpr std::size_t width = 1;
    static double load(const double* p) { return *p; }
    static void store(double* p, double v) { *p = v; }
    static double loadReversed(const double* last) { return *last; }
    static void storeReversed(double* last, double v) { *last = v; }
    static double loadFloats(const float* p) { return *p; }
    static void storeFloats(float* p, double v) { *p = static_cast<float>(v); }
    static double loadFloatsReversed(const float* last) { return *last; }
    static void storeFloatsReversed(float* last, double v) { *last = static_cast<float>(v); }
    static double broadcast(double v) { return v; }
};

#if KOVWIN_HAVE_SSE2
struct DoublePair {
    __m128d v;
};

inline DoublePair operator+(DoublePair a, DoublePair b) { return {_mm_add_pd(a.v, b.v)}; }
inline DoublePair operator-(DoublePair a, DoublePair b) { return {_mm_sub_pd(a.v, b.v)}; }
inline DoublePair operator*(DoublePair a, DoublePair b) { return {_mm_mul_pd(a.v, b.v)}; }

template <>
struct Lanes<DoublePair> {
    static constexpr std::size_t width = 2;
    static DoublePair load(const double* p) { return {_mm_loadu_pd(p)}; }
    static void store(double* p, DoublePair v) { _mm_storeu_pd(p, v.v); }
    static DoublePair loadReversed(const double* last)
    {
        const __m128d pair = _mm_loadu_pd(last - 1);
        return {_mm_shuffle_pd(pair, pair, 1)};
    }
    static void storeReversed(double* last, DoublePair v) { _mm_storeu_pd(last - 1, _mm_shuffle_pd(v.v, v.v, 1)); }
    static DoublePair loadFloats(const float* p)
    {
        return {_mm_cvtps_pd(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(p)))};
    }
    static void storeFloats(float* p, DoublePair v)
    {
        _mm_storel_pi(reinterpret_cast<__m64*>(p), _mm_cvtpd_ps(v.v));
    }
    static DoublePair loadFloatsReversed(const float* last)
    {
        const __m128d pair = loadFloats(last - 1).v;
        return {_mm_shuffle_pd(pair, pair, 1)};
    }
    static void storeFloatsReversed(float* last, DoublePair v) { storeFloats(last - 1, {_mm_shuffle_pd(v.v, v.v, 1)}); }
    static DoublePair broadcast(double v) { return {_mm_set1_pd(v)}; }
};

#endif

#if defined(__AVX__)
struct DoubleQuad {
    __m256d v;
};

inline DoubleQuad operator+(DoubleQuad a, DoubleQuad b) { return {_mm256_add_pd(a.v, b.v)}; }
inline DoubleQuad operator-(DoubleQuad a, DoubleQuad b) { return {_mm256_sub_pd(a.v, b.v)}; }
inline DoubleQuad operator*(DoubleQuad a, DoubleQuad b) { return {_mm256_mul_pd(a.v, b.v)}; }

template <>
struct Lanes<DoubleQuad> {
    static constexpr std::size_t width = 4;
    static __m256d reversed(__m256d v)
    {
        const __m256d halvesSwapped = _mm256_permute2f128_pd(v, v, 1);
        return _mm256_permute_pd(halvesSwapped, 5);
    }
    static DoubleQuad load(const double* p) { return {_mm256_loadu_pd(p)}; }
    static void store(double* p, DoubleQuad v) { _mm256_storeu_pd(p, v.v); }
    static DoubleQuad loadReversed(const double* last) { return {reversed(_mm256_loadu_pd(last - 3))}; }
    static void storeReversed(double* last, DoubleQuad v) { _mm256_storeu_pd(last - 3, reversed(v.v)); }
    static DoubleQuad loadFloats(const float* p) { return {_mm256_cvtps_pd(_mm_loadu_ps(p))}; }
    static void storeFloats(float* p, DoubleQuad v) { _mm_storeu_ps(p, _mm256_cvtpd_ps(v.v)); }
    static DoubleQuad loadFloatsReversed(const float* last) { return {reversed(loadFloats(last - 3).v)}; }
    static void storeFloatsReversed(float* last, DoubleQuad v) { storeFloats(last - 3, {reversed(v.v)}); }
    static DoubleQuad broadcast(double v) { return {_mm256_set1_pd(v)}; }
};
#endif

// The next narrower lane type: passes whose quarter span is too short for a
// lane type fall back to it.
template <typename V>
struct NarrowerLane {
    using type = double;
};
#if defined(__AVX__)
template <>
struct NarrowerLane<DoubleQuad> {
    using type = DoublePair;
};
#endif

} // namespace KOVWIN_LANE_ISA
} // namespace audiofft::detail
