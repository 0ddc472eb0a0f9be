#pragma once

// The first forward pass and the last inverse pass of R4Fft's complex
// transform: they read the input (write the output) through the
// bit-reversal table, convert between float and double, and run the
// twiddle-free butterflies of the smallest spans (and, on the vector paths,
// the radix-4 pass of span 8 with them).

#include "convolution/DoubleLanes.h"
#include "convolution/RealFftLayout.h"
#include "convolution/RealFftPasses.h"

#include <cstddef>
#include <cstdint>

namespace audiofft::detail {
inline namespace KOVWIN_LANE_ISA {

#if KOVWIN_HAVE_SSE2
// One complex value per SSE2 register (real part low) for the passes that
// gather and scatter through the bit-reversal table.
inline __m128d loadComplex(const float* p)
{
    return _mm_cvtps_pd(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(p)));
}

inline void storeComplex(float* p, __m128d v) { _mm_storel_pi(reinterpret_cast<__m64*>(p), _mm_cvtpd_ps(v)); }

// v * -i (forward) or v * +i (inverse).
template <bool Inverse>
inline __m128d quarterTurnComplex(__m128d v)
{
    const __m128d swapped = _mm_shuffle_pd(v, v, 1); // (im, re)
    const __m128d sign = Inverse ? _mm_set_pd(0.0, -0.0) : _mm_set_pd(-0.0, 0.0);
    return _mm_xor_pd(swapped, sign);
}
#endif

// Forward first pass: gathers z in bit-reversed order from the input and
// runs the twiddle-free radix-2 (span 2) or radix-4 (span 4) butterflies.
template <typename V>
void gatherFirstPass(const RealFftLayout& layout, const float* in)
{
    const std::size_t count = layout.half;
    const std::uint32_t* rev = layout.bitReversal;
    double* zr = layout.workRe;
    double* zi = layout.workIm;
    if (count == 1) {
        zr[0] = in[0];
        zi[0] = in[1];
        return;
    }
#if KOVWIN_HAVE_SSE2
    if constexpr (Lanes<V>::width > 1) {
        if (firstTwiddledQuarter(count) == 2) {
            for (std::size_t s = 0; s < count; s += 2) {
                const __m128d a = loadComplex(in + 2 * rev[s]);
                const __m128d b = loadComplex(in + 2 * rev[s + 1]);
                const __m128d sum = _mm_add_pd(a, b), difference = _mm_sub_pd(a, b);
                _mm_storeu_pd(zr + s, _mm_unpacklo_pd(sum, difference));
                _mm_storeu_pd(zi + s, _mm_unpackhi_pd(sum, difference));
            }
            return;
        }
        for (std::size_t s = 0; s < count; s += 4) {
            const __m128d b0 = loadComplex(in + 2 * rev[s]);
            const __m128d b1 = loadComplex(in + 2 * rev[s + 1]);
            const __m128d b2 = loadComplex(in + 2 * rev[s + 2]);
            const __m128d b3 = loadComplex(in + 2 * rev[s + 3]);
            const __m128d sum01 = _mm_add_pd(b0, b1), difference01 = _mm_sub_pd(b0, b1);
            const __m128d sum23 = _mm_add_pd(b2, b3);
            const __m128d turned = quarterTurnComplex<false>(_mm_sub_pd(b2, b3));
            const __m128d y0 = _mm_add_pd(sum01, sum23), y2 = _mm_sub_pd(sum01, sum23);
            const __m128d y1 = _mm_add_pd(difference01, turned), y3 = _mm_sub_pd(difference01, turned);
            _mm_storeu_pd(zr + s, _mm_unpacklo_pd(y0, y1));
            _mm_storeu_pd(zi + s, _mm_unpackhi_pd(y0, y1));
            _mm_storeu_pd(zr + s + 2, _mm_unpacklo_pd(y2, y3));
            _mm_storeu_pd(zi + s + 2, _mm_unpackhi_pd(y2, y3));
        }
        return;
    }
#endif
    if (firstTwiddledQuarter(count) == 2) {
        for (std::size_t s = 0; s < count; s += 2) {
            const float* a = in + 2 * rev[s];
            const float* b = in + 2 * rev[s + 1];
            const double ar = a[0], ai = a[1], br = b[0], bi = b[1];
            zr[s] = ar + br;
            zi[s] = ai + bi;
            zr[s + 1] = ar - br;
            zi[s + 1] = ai - bi;
        }
        return;
    }
    for (std::size_t s = 0; s < count; s += 4) {
        const float* b0 = in + 2 * rev[s];
        const float* b1 = in + 2 * rev[s + 1];
        const float* b2 = in + 2 * rev[s + 2];
        const float* b3 = in + 2 * rev[s + 3];
        const double sr = double(b0[0]) + double(b1[0]), si = double(b0[1]) + double(b1[1]);
        const double dr = double(b0[0]) - double(b1[0]), di = double(b0[1]) - double(b1[1]);
        const double pr = double(b2[0]) + double(b3[0]), pi = double(b2[1]) + double(b3[1]);
        // m = -i * (b2 - b3)
        const double mr = double(b2[1]) - double(b3[1]), mi = double(b3[0]) - double(b2[0]);
        zr[s] = sr + pr;
        zi[s] = si + pi;
        zr[s + 1] = dr + mr;
        zi[s + 1] = di + mi;
        zr[s + 2] = sr - pr;
        zi[s + 2] = si - pi;
        zr[s + 3] = dr - mr;
        zi[s + 3] = di - mi;
    }
}

// Inverse last pass: the twiddle-free span-2 or span-4 butterflies, written
// to the output in bit-reversed order, interleaved and scaled.
template <typename V>
void scatterLastPass(const RealFftLayout& layout, float* out, double scale)
{
    const std::size_t count = layout.half;
    const std::uint32_t* rev = layout.bitReversal;
    const double* zr = layout.workRe;
    const double* zi = layout.workIm;
    if (count == 1) {
        out[0] = static_cast<float>(zr[0] * scale);
        out[1] = static_cast<float>(zi[0] * scale);
        return;
    }
#if KOVWIN_HAVE_SSE2
    if constexpr (Lanes<V>::width > 1) {
        const __m128d factor = _mm_set1_pd(scale);
        auto put = [&](std::size_t position, __m128d v) { storeComplex(out + 2 * rev[position], _mm_mul_pd(v, factor)); };
        if (firstTwiddledQuarter(count) == 2) {
            for (std::size_t s = 0; s < count; s += 2) {
                const __m128d real = _mm_loadu_pd(zr + s), imaginary = _mm_loadu_pd(zi + s);
                const __m128d a = _mm_unpacklo_pd(real, imaginary), b = _mm_unpackhi_pd(real, imaginary);
                put(s, _mm_add_pd(a, b));
                put(s + 1, _mm_sub_pd(a, b));
            }
            return;
        }
        for (std::size_t s = 0; s < count; s += 4) {
            const __m128d real01 = _mm_loadu_pd(zr + s), imaginary01 = _mm_loadu_pd(zi + s);
            const __m128d real23 = _mm_loadu_pd(zr + s + 2), imaginary23 = _mm_loadu_pd(zi + s + 2);
            const __m128d a0 = _mm_unpacklo_pd(real01, imaginary01), a1 = _mm_unpackhi_pd(real01, imaginary01);
            const __m128d a2 = _mm_unpacklo_pd(real23, imaginary23), a3 = _mm_unpackhi_pd(real23, imaginary23);
            const __m128d t0 = _mm_add_pd(a0, a2), t1 = _mm_sub_pd(a0, a2);
            const __m128d t2 = _mm_add_pd(a1, a3);
            const __m128d t3 = quarterTurnComplex<true>(_mm_sub_pd(a1, a3));
            put(s, _mm_add_pd(t0, t2));
            put(s + 1, _mm_sub_pd(t0, t2));
            put(s + 2, _mm_add_pd(t1, t3));
            put(s + 3, _mm_sub_pd(t1, t3));
        }
        return;
    }
#endif
    auto put = [&](std::size_t position, double r, double i) {
        float* o = out + 2 * rev[position];
        o[0] = static_cast<float>(r * scale);
        o[1] = static_cast<float>(i * scale);
    };
    if (firstTwiddledQuarter(count) == 2) {
        for (std::size_t s = 0; s < count; s += 2) {
            put(s, zr[s] + zr[s + 1], zi[s] + zi[s + 1]);
            put(s + 1, zr[s] - zr[s + 1], zi[s] - zi[s + 1]);
        }
        return;
    }
    for (std::size_t s = 0; s < count; s += 4) {
        const double t0r = zr[s] + zr[s + 2], t0i = zi[s] + zi[s + 2];
        const double t1r = zr[s] - zr[s + 2], t1i = zi[s] - zi[s + 2];
        const double t2r = zr[s + 1] + zr[s + 3], t2i = zi[s + 1] + zi[s + 3];
        // t3 = +i * (a1 - a3)
        const double t3r = zi[s + 3] - zi[s + 1], t3i = zr[s + 1] - zr[s + 3];
        put(s, t0r + t2r, t0i + t2i);
        put(s + 1, t0r - t2r, t0i - t2i);
        put(s + 2, t1r + t3r, t1i + t3i);
        put(s + 3, t1r - t3r, t1i - t3i);
    }
}

// Whether a path folds the span-2 pass and the radix-4 pass of span 8 into
// one gather (forward) or scatter (inverse) pass: the vector paths do, when
// log2 N is odd and N is at least 8.
template <typename V>
inline bool foldsSpanEight(std::size_t count)
{
    return KOVWIN_HAVE_SSE2 && Lanes<V>::width > 1 && count >= 8 && firstTwiddledQuarter(count) == 2;
}

#if KOVWIN_HAVE_SSE2
// Complex arithmetic on registers that hold one complex value (__m128d, real
// part low) or two (__m256d, one per 128-bit half), so the span-8 passes are
// written once for both.
inline __m128d add(__m128d a, __m128d b) { return _mm_add_pd(a, b); }
inline __m128d sub(__m128d a, __m128d b) { return _mm_sub_pd(a, b); }
inline __m128d mul(__m128d a, __m128d b) { return _mm_mul_pd(a, b); }
template <bool Inverse>
inline __m128d turn(__m128d v) { return quarterTurnComplex<Inverse>(v); }
inline void broadcast(double value, __m128d& out) { out = _mm_set1_pd(value); }
#if defined(__AVX__)
inline __m256d add(__m256d a, __m256d b) { return _mm256_add_pd(a, b); }
inline __m256d sub(__m256d a, __m256d b) { return _mm256_sub_pd(a, b); }
inline __m256d mul(__m256d a, __m256d b) { return _mm256_mul_pd(a, b); }
template <bool Inverse>
inline __m256d turn(__m256d v)
{
    const __m256d swapped = _mm256_permute_pd(v, 5); // (im, re) in each half
    const __m256d sign = Inverse ? _mm256_set_pd(0.0, -0.0, 0.0, -0.0) : _mm256_set_pd(-0.0, 0.0, -0.0, 0.0);
    return _mm256_xor_pd(swapped, sign);
}
inline void broadcast(double value, __m256d& out) { out = _mm256_set1_pd(value); }
#endif

constexpr double kRootHalf = 0.70710678118654752440;

// The forward transform of span 8 on bit-reversed input c: four span-2
// butterflies, then the radix-4 butterflies of span 8, whose twiddles are
// eighth turns: w = (1 - i)/sqrt 2, w^2 = -i, w^3 = (-1 - i)/sqrt 2.
template <typename C>
inline void spanEightForward(const C (&c)[8], C (&y)[8])
{
    C rootHalf;
    broadcast(kRootHalf, rootHalf);
    C e[4], o[4];
    for (int k = 0; k < 4; ++k) {
        e[k] = add(c[2 * k], c[2 * k + 1]);
        o[k] = sub(c[2 * k], c[2 * k + 1]);
    }
    // j = 0: no twiddles; j = 1: o1 * w^2, o2 * w, o3 * w^3.
    const C b[2][4] = {{e[0], e[1], e[2], e[3]},
                       {o[0], turn<false>(o[1]), mul(add(o[2], turn<false>(o[2])), rootHalf),
                        mul(sub(turn<false>(o[3]), o[3]), rootHalf)}};
    for (int j = 0; j < 2; ++j) {
        const C sum = add(b[j][0], b[j][1]), difference = sub(b[j][0], b[j][1]);
        const C pair = add(b[j][2], b[j][3]);
        const C turned = turn<false>(sub(b[j][2], b[j][3]));
        y[j] = add(sum, pair);
        y[j + 2] = add(difference, turned);
        y[j + 4] = sub(sum, pair);
        y[j + 6] = sub(difference, turned);
    }
}

// The inverse of spanEightForward (conjugate twiddles, scaled by 8): the
// radix-4 butterflies of span 8, then the span-2 butterflies; y is in
// bit-reversed order.
template <typename C>
inline void spanEightInverse(const C (&x)[8], C (&y)[8])
{
    C rootHalf;
    broadcast(kRootHalf, rootHalf);
    C u[8];
    for (int j = 0; j < 2; ++j) {
        const C t0 = add(x[j], x[j + 4]), t1 = sub(x[j], x[j + 4]);
        const C t2 = add(x[j + 2], x[j + 6]);
        const C t3 = turn<true>(sub(x[j + 2], x[j + 6]));
        u[j] = add(t0, t2);
        u[j + 2] = sub(t0, t2);
        u[j + 4] = add(t1, t3);
        u[j + 6] = sub(t1, t3);
    }
    // * conj(w^2) = +i, * conj(w) = (1 + i)/sqrt 2, * conj(w^3) = (-1 + i)/sqrt 2
    u[3] = turn<true>(u[3]);
    u[5] = mul(add(u[5], turn<true>(u[5])), rootHalf);
    u[7] = mul(sub(turn<true>(u[7]), u[7]), rootHalf);
    for (int k = 0; k < 8; k += 2) {
        y[k] = add(u[k], u[k + 1]);
        y[k + 1] = sub(u[k], u[k + 1]);
    }
}

// Forward pass of span 8 from bit-reversed input, one group of eight at a time.
inline void gatherSpanEight(const RealFftLayout& layout, const float* in)
{
    const std::uint32_t* rev = layout.bitReversal;
    for (std::size_t s = 0; s < layout.half; s += 8) {
        __m128d c[8], y[8];
        for (int k = 0; k < 8; ++k)
            c[k] = loadComplex(in + 2 * rev[s + k]);
        spanEightForward(c, y);
        for (int k = 0; k < 8; k += 2) {
            _mm_storeu_pd(layout.workRe + s + k, _mm_unpacklo_pd(y[k], y[k + 1]));
            _mm_storeu_pd(layout.workIm + s + k, _mm_unpackhi_pd(y[k], y[k + 1]));
        }
    }
}

// Inverse of gatherSpanEight, written in bit-reversed order, interleaved and
// scaled.
inline void scatterSpanEight(const RealFftLayout& layout, float* out, double scale)
{
    const std::uint32_t* rev = layout.bitReversal;
    const __m128d factor = _mm_set1_pd(scale);
    for (std::size_t s = 0; s < layout.half; s += 8) {
        __m128d x[8], y[8];
        for (int k = 0; k < 8; k += 2) {
            const __m128d real = _mm_loadu_pd(layout.workRe + s + k), imaginary = _mm_loadu_pd(layout.workIm + s + k);
            x[k] = _mm_unpacklo_pd(real, imaginary);
            x[k + 1] = _mm_unpackhi_pd(real, imaginary);
        }
        spanEightInverse(x, y);
        for (int k = 0; k < 8; ++k)
            storeComplex(out + 2 * rev[s + k], _mm_mul_pd(y[k], factor));
    }
}

#if defined(__AVX__)
// The span-8 passes two groups at a time: group s in the low halves, group
// s + 8 in the high halves of the registers.
inline void gatherSpanEightPairs(const RealFftLayout& layout, const float* in)
{
    const std::uint32_t* rev = layout.bitReversal;
    double* zr = layout.workRe;
    double* zi = layout.workIm;
    for (std::size_t s = 0; s < layout.half; s += 16) {
        __m256d c[8], y[8];
        for (int k = 0; k < 8; ++k)
            c[k] = _mm256_insertf128_pd(_mm256_castpd128_pd256(loadComplex(in + 2 * rev[s + k])),
                                        loadComplex(in + 2 * rev[s + 8 + k]), 1);
        spanEightForward(c, y);
        for (int k = 0; k < 8; k += 4) {
            const __m256d real01 = _mm256_unpacklo_pd(y[k], y[k + 1]), imaginary01 = _mm256_unpackhi_pd(y[k], y[k + 1]);
            const __m256d real23 = _mm256_unpacklo_pd(y[k + 2], y[k + 3]);
            const __m256d imaginary23 = _mm256_unpackhi_pd(y[k + 2], y[k + 3]);
            _mm256_storeu_pd(zr + s + k, _mm256_permute2f128_pd(real01, real23, 0x20));
            _mm256_storeu_pd(zr + s + 8 + k, _mm256_permute2f128_pd(real01, real23, 0x31));
            _mm256_storeu_pd(zi + s + k, _mm256_permute2f128_pd(imaginary01, imaginary23, 0x20));
            _mm256_storeu_pd(zi + s + 8 + k, _mm256_permute2f128_pd(imaginary01, imaginary23, 0x31));
        }
    }
}

inline void scatterSpanEightPairs(const RealFftLayout& layout, float* out, double scale)
{
    const std::uint32_t* rev = layout.bitReversal;
    const __m256d factor = _mm256_set1_pd(scale);
    for (std::size_t s = 0; s < layout.half; s += 16) {
        __m256d x[8], y[8];
        for (int k = 0; k < 8; k += 4) {
            const __m256d realA = _mm256_loadu_pd(layout.workRe + s + k);
            const __m256d realB = _mm256_loadu_pd(layout.workRe + s + 8 + k);
            const __m256d imaginaryA = _mm256_loadu_pd(layout.workIm + s + k);
            const __m256d imaginaryB = _mm256_loadu_pd(layout.workIm + s + 8 + k);
            const __m256d real01 = _mm256_permute2f128_pd(realA, realB, 0x20);
            const __m256d real23 = _mm256_permute2f128_pd(realA, realB, 0x31);
            const __m256d imaginary01 = _mm256_permute2f128_pd(imaginaryA, imaginaryB, 0x20);
            const __m256d imaginary23 = _mm256_permute2f128_pd(imaginaryA, imaginaryB, 0x31);
            x[k] = _mm256_unpacklo_pd(real01, imaginary01);
            x[k + 1] = _mm256_unpackhi_pd(real01, imaginary01);
            x[k + 2] = _mm256_unpacklo_pd(real23, imaginary23);
            x[k + 3] = _mm256_unpackhi_pd(real23, imaginary23);
        }
        spanEightInverse(x, y);
        for (int k = 0; k < 8; ++k) {
            const __m128 values = _mm256_cvtpd_ps(_mm256_mul_pd(y[k], factor)); // (A re, A im, B re, B im)
            _mm_storel_pi(reinterpret_cast<__m64*>(out + 2 * rev[s + k]), values);
            _mm_storeh_pi(reinterpret_cast<__m64*>(out + 2 * rev[s + 8 + k]), values);
        }
    }
}
#endif
#endif

} // namespace KOVWIN_LANE_ISA
} // namespace audiofft::detail
