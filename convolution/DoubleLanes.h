#pragma once

// The transform's arithmetic is written once over a "lane" type: plain double
// (one value at a time, the portable path) or DoublePair (two doubles in one
// SSE2 register, the baseline of every x86-64 processor). Kernels are
// templates over the lane type, so both paths share one formulation and the
// tests can check the portable one on machines that have SSE2.

#include <cstddef>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define KOVWIN_HAVE_SSE2 1
#else
#define KOVWIN_HAVE_SSE2 0
#endif

namespace audiofft::detail {

template <typename V>
struct Lanes;

template <>
struct Lanes<double> {
    static constexpr std::size_t width = 1;
    static double load(const double* p) { return *p; }
    static void store(double* p, double v) { *p = v; }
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
    static DoublePair broadcast(double v) { return {_mm_set1_pd(v)}; }
};

using FastLane = DoublePair;
#else
using FastLane = double;
#endif

} // namespace audiofft::detail
