#pragma once

// The radix-4 passes of the complex transform inside R4Fft, over split
// real/imaginary arrays and written over a lane type (see DoubleLanes.h):
// decimation in time (forward, from bit-reversed order) and in frequency
// (inverse, to bit-reversed order).

#include "convolution/DoubleLanes.h"

#include <cstddef>

namespace audiofft::detail {
inline namespace KOVWIN_LANE_ISA {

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

} // namespace KOVWIN_LANE_ISA
} // namespace audiofft::detail
