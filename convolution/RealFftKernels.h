#pragma once

// The arithmetic of R4Fft, written over a lane type (see DoubleLanes.h).
//
// A real transform of length n runs as a complex transform of N = n/2 points
// on z[m] = x[2m] + i*x[2m+1], plus a split step that separates the spectra
// of the even and odd samples. The complex transform works on split
// real/imaginary arrays in radix 4, with one radix-2 pass when log2 N is odd.
// Forward, the first pass reads the input in bit-reversed order (so no
// separate reordering pass is needed) and decimation-in-time passes follow;
// the inverse runs decimation-in-frequency passes and its last pass writes
// the output in bit-reversed order. The split steps then touch bins k and
// N-k as contiguous runs, which vectorise.

#include "convolution/DoubleLanes.h"
#include "convolution/RealFftLayout.h"

#include <cstddef>
#include <cstdint>

namespace audiofft::detail {
inline namespace KOVWIN_LANE_ISA {

// Complex points whose split arrays (16 KB) and twiddles stay in a
// first-level data cache: the passes of spans up to this run block by block.
constexpr std::size_t kCacheBlock = 1024;

// Doubles of twiddle table one radix-4 pass of quarter span q uses.
constexpr std::size_t stageTwiddleCount(std::size_t q) { return 6 * q; }

// Quarter span of the first pass with twiddles: passes of span 2 (radix 2)
// or 4 (radix 4, q = 1) need none.
inline std::size_t firstTwiddledQuarter(std::size_t count)
{
    std::size_t span = 1;
    while (span * 4 <= count)
        span *= 4;
    // span is the largest power of four not above count; the passes run at
    // spans count, count/4, ... down to 4 or 2.
    return (count / span == 2 ? 8 : 16) / 4;
}

// The twiddle table of one radix-4 pass: w^j, w^2j and w^3j (w =
// e^(-2*pi*i/(4q)), j < q) as six arrays of q values.
struct StageTwiddles {
    const double *w1r, *w1i, *w2r, *w2i, *w3r, *w3i;
    StageTwiddles(const double* table, std::size_t q)
        : w1r(table), w1i(table + q), w2r(table + 2 * q), w2i(table + 3 * q), w3r(table + 4 * q), w3i(table + 5 * q)
    {
    }
};

// (r + i*m) * w, or * conj(w) when Conjugate.
template <bool Conjugate, typename V>
inline void rotate(V& r, V& m, V wr, V wi)
{
    const V outR = Conjugate ? r * wr + m * wi : r * wr - m * wi;
    const V outI = Conjugate ? m * wr - r * wi : m * wr + r * wi;
    r = outR;
    m = outI;
}

// Multiplies (r + i*m) by -i (forward) or +i (inverse).
template <bool Inverse, typename V>
inline void quarterTurn(V r, V m, V& outR, V& outI)
{
    if (Inverse) {
        outR = V{} - m;
        outI = r;
    } else {
        outR = m;
        outI = V{} - r;
    }
}

// One decimation-in-time radix-4 pass over quarter span q (q a multiple of
// the lane width): combines four quarter transforms into one of span 4q.
template <typename V, bool Inverse>
void ditPass(double* re, double* im, std::size_t count, std::size_t q, const double* twiddles)
{
    using L = Lanes<V>;
    const StageTwiddles w(twiddles, q);
    for (std::size_t start = 0; start < count; start += 4 * q) {
        double* r = re + start;
        double* i = im + start;
        for (std::size_t j = 0; j < q; j += L::width) {
            V b1r = L::load(r + j + q), b1i = L::load(i + j + q);
            V b2r = L::load(r + j + 2 * q), b2i = L::load(i + j + 2 * q);
            V b3r = L::load(r + j + 3 * q), b3i = L::load(i + j + 3 * q);
            rotate<Inverse>(b1r, b1i, L::load(w.w2r + j), L::load(w.w2i + j));
            rotate<Inverse>(b2r, b2i, L::load(w.w1r + j), L::load(w.w1i + j));
            rotate<Inverse>(b3r, b3i, L::load(w.w3r + j), L::load(w.w3i + j));
            const V b0r = L::load(r + j), b0i = L::load(i + j);
            const V sr = b0r + b1r, si = b0i + b1i;
            const V dr = b0r - b1r, di = b0i - b1i;
            const V pr = b2r + b3r, pi = b2i + b3i;
            V mr, mi;
            quarterTurn<Inverse>(b2r - b3r, b2i - b3i, mr, mi);
            L::store(r + j, sr + pr);
            L::store(i + j, si + pi);
            L::store(r + j + q, dr + mr);
            L::store(i + j + q, di + mi);
            L::store(r + j + 2 * q, sr - pr);
            L::store(i + j + 2 * q, si - pi);
            L::store(r + j + 3 * q, dr - mr);
            L::store(i + j + 3 * q, di - mi);
        }
    }
}

// One decimation-in-frequency radix-4 pass over quarter span q: the exact
// reverse of ditPass (up to the factor 4) when run with the other direction.
template <typename V, bool Inverse>
void difPass(double* re, double* im, std::size_t count, std::size_t q, const double* twiddles)
{
    using L = Lanes<V>;
    const StageTwiddles w(twiddles, q);
    for (std::size_t start = 0; start < count; start += 4 * q) {
        double* r = re + start;
        double* i = im + start;
        for (std::size_t j = 0; j < q; j += L::width) {
            const V a0r = L::load(r + j), a0i = L::load(i + j);
            const V a1r = L::load(r + j + q), a1i = L::load(i + j + q);
            const V a2r = L::load(r + j + 2 * q), a2i = L::load(i + j + 2 * q);
            const V a3r = L::load(r + j + 3 * q), a3i = L::load(i + j + 3 * q);
            const V t0r = a0r + a2r, t0i = a0i + a2i;
            const V t1r = a0r - a2r, t1i = a0i - a2i;
            const V t2r = a1r + a3r, t2i = a1i + a3i;
            V t3r, t3i;
            quarterTurn<Inverse>(a1r - a3r, a1i - a3i, t3r, t3i);
            V u1r = t0r - t2r, u1i = t0i - t2i;
            V u2r = t1r + t3r, u2i = t1i + t3i;
            V u3r = t1r - t3r, u3i = t1i - t3i;
            rotate<Inverse>(u1r, u1i, L::load(w.w2r + j), L::load(w.w2i + j));
            rotate<Inverse>(u2r, u2i, L::load(w.w1r + j), L::load(w.w1i + j));
            rotate<Inverse>(u3r, u3i, L::load(w.w3r + j), L::load(w.w3i + j));
            L::store(r + j, t0r + t2r);
            L::store(i + j, t0i + t2i);
            L::store(r + j + q, u1r);
            L::store(i + j + q, u1i);
            L::store(r + j + 2 * q, u2r);
            L::store(i + j + 2 * q, u2i);
            L::store(r + j + 3 * q, u3r);
            L::store(i + j + 3 * q, u3i);
        }
    }
}

// Runs a pass at the lane width when the quarter span allows, else one value
// at a time.
template <typename V, bool Inverse, bool Dit>
void runPass(double* re, double* im, std::size_t count, std::size_t q, const double* twiddles)
{
    if constexpr (Lanes<V>::width > 1) {
        if (q % Lanes<V>::width != 0) {
            runPass<typename NarrowerLane<V>::type, Inverse, Dit>(re, im, count, q, twiddles);
            return;
        }
    }
    if constexpr (Dit)
        ditPass<V, Inverse>(re, im, count, q, twiddles);
    else
        difPass<V, Inverse>(re, im, count, q, twiddles);
}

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

// Forward split step for bins k ... k + width - 1 and their mirrors N-k ...:
// X[k] = E + W^k O and X[N-k] = conj(E - W^k O), with
// E = (Z[k] + conj Z[N-k]) / 2, O = (Z[k] - conj Z[N-k]) / 2i, W = e^(-2*pi*i/n);
// the halves are folded into the tables and the factor below.
template <typename V>
inline void splitForwardBins(const RealFftLayout& layout, std::size_t k, float* re, float* im)
{
    using L = Lanes<V>;
    const std::size_t count = layout.half;
    const V ar = L::load(layout.workRe + k), ai = L::load(layout.workIm + k);
    const V br = L::loadReversed(layout.workRe + count - k), bi = L::loadReversed(layout.workIm + count - k);
    const V half = L::broadcast(0.5);
    const V er = half * (ar + br), ei = half * (ai - bi);
    const V orr = ai + bi, oi = br - ar;
    const V c = L::load(layout.splitCos + k), s = L::load(layout.splitSin + k);
    const V wor = c * orr + s * oi, woi = c * oi - s * orr;
    L::storeFloats(re + k, er + wor);
    L::storeFloats(im + k, ei + woi);
    L::storeFloatsReversed(re + count - k, er - wor);
    L::storeFloatsReversed(im + count - k, woi - ei);
}

// Inverse split step for bins k ...:
// 2 Z[k] = (X[k] + conj X[N-k]) + i * conj(W^k) * (X[k] - conj X[N-k]) and
// 2 Z[N-k] = conj((X[k] + conj X[N-k]) - i * conj(W^k) * (X[k] - conj X[N-k])).
template <typename V>
inline void splitInverseBins(const RealFftLayout& layout, std::size_t k, const float* re, const float* im)
{
    using L = Lanes<V>;
    const std::size_t count = layout.half;
    const V ar = L::loadFloats(re + k), ai = L::loadFloats(im + k);
    const V br = L::loadFloatsReversed(re + count - k), bi = L::loadFloatsReversed(im + count - k);
    const V er = ar + br, ei = ai - bi;
    const V dr = ar - br, di = ai + bi;
    const V two = L::broadcast(2.0);
    const V c = two * L::load(layout.splitCos + k), s = two * L::load(layout.splitSin + k);
    const V orr = c * dr - s * di, oi = c * di + s * dr;
    L::store(layout.workRe + k, er - oi);
    L::store(layout.workIm + k, ei + orr);
    L::storeReversed(layout.workRe + count - k, er + oi);
    L::storeReversed(layout.workIm + count - k, orr - ei);
}

// Forward real transform: in (n floats) -> re, im (n/2 + 1 floats each).
template <typename V>
void realForward(const RealFftLayout& layout, const float* in, float* re, float* im)
{
    const std::size_t count = layout.half;
    std::size_t firstQuarter = firstTwiddledQuarter(count);
    const double* firstTwiddles = layout.stageTwiddles;
#if KOVWIN_HAVE_SSE2
    if (foldsSpanEight<V>(count)) {
#if defined(__AVX__)
        if (Lanes<V>::width == 4 && count >= 16)
            gatherSpanEightPairs(layout, in);
        else
#endif
            gatherSpanEight(layout, in);
        firstTwiddles += stageTwiddleCount(firstQuarter);
        firstQuarter *= 4;
    } else
#endif
        gatherFirstPass<V>(layout, in);
    // Passes whose span fits a cache block run block by block, the rest over
    // the whole array.
    const std::size_t block = count < kCacheBlock ? count : kCacheBlock;
    for (std::size_t start = 0; start < count; start += block) {
        const double* twiddles = firstTwiddles;
        for (std::size_t q = firstQuarter; q * 4 <= block; q *= 4) {
            runPass<V, false, true>(layout.workRe + start, layout.workIm + start, block, q, twiddles);
            twiddles += stageTwiddleCount(q);
        }
    }
    const double* twiddles = firstTwiddles;
    for (std::size_t q = firstQuarter; q * 4 <= count; q *= 4) {
        if (q * 4 > block)
            runPass<V, false, true>(layout.workRe, layout.workIm, count, q, twiddles);
        twiddles += stageTwiddleCount(q);
    }

    // Bins 0 and n/2 come from Z[0] alone.
    const double z0r = layout.workRe[0], z0i = layout.workIm[0];
    re[0] = static_cast<float>(z0r + z0i);
    im[0] = 0.0f;
    re[count] = static_cast<float>(z0r - z0i);
    im[count] = 0.0f;
    // Bins 1 ... N/2 - 1 pair with N-1 ... N/2 + 1; bin N/2 pairs with itself.
    const std::size_t width = Lanes<V>::width;
    std::size_t k = 1;
    for (; k + width <= count / 2; k += width)
        splitForwardBins<V>(layout, k, re, im);
    for (; k <= count / 2; ++k)
        splitForwardBins<double>(layout, k, re, im);
}

// Inverse real transform: re, im (n/2 + 1 floats each; im[0] and im[n/2] are
// not read) -> out (n floats), scaled by 1/n.
template <typename V>
void realInverse(const RealFftLayout& layout, float* out, const float* re, const float* im)
{
    const std::size_t count = layout.half;
    const double x0 = re[0], xN = re[count];
    layout.workRe[0] = x0 + xN;
    layout.workIm[0] = x0 - xN;
    const std::size_t width = Lanes<V>::width;
    std::size_t k = 1;
    for (; k + width <= count / 2; k += width)
        splitInverseBins<V>(layout, k, re, im);
    for (; k <= count / 2; ++k)
        splitInverseBins<double>(layout, k, re, im);

    // The twiddled passes run largest span first: walk their tables back.
    std::size_t offset = 0;
    std::size_t q = firstTwiddledQuarter(count);
    for (; q * 4 <= count; q *= 4)
        offset += stageTwiddleCount(q);
    // The vector paths leave the pass of span 8 to the scatter pass.
    const std::size_t lastQuarter = firstTwiddledQuarter(count) * (foldsSpanEight<V>(count) ? 4 : 1);
    const std::size_t block = count < kCacheBlock ? count : kCacheBlock;
    for (q /= 4; q >= lastQuarter && q * 4 > block; q /= 4) {
        offset -= stageTwiddleCount(q);
        runPass<V, true, false>(layout.workRe, layout.workIm, count, q, layout.stageTwiddles + offset);
    }
    // The passes that fit a cache block, block by block (see realForward).
    for (std::size_t start = 0; start < count; start += block) {
        std::size_t blockOffset = offset;
        for (std::size_t p = q; p >= lastQuarter && p * 4 <= block; p /= 4) {
            blockOffset -= stageTwiddleCount(p);
            runPass<V, true, false>(layout.workRe + start, layout.workIm + start, block, p,
                                    layout.stageTwiddles + blockOffset);
        }
    }
    // The doubled Z (see above) and the transform's own factor N give 2N = n.
    const double scale = 1.0 / static_cast<double>(layout.n);
#if KOVWIN_HAVE_SSE2
    if (foldsSpanEight<V>(count)) {
#if defined(__AVX__)
        if (Lanes<V>::width == 4 && count >= 16)
            scatterSpanEightPairs(layout, out, scale);
        else
#endif
            scatterSpanEight(layout, out, scale);
        return;
    }
#endif
    scatterLastPass<V>(layout, out, scale);
}

} // namespace KOVWIN_LANE_ISA
} // namespace audiofft::detail
