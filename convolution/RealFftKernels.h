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

// Forward first pass: gathers z in bit-reversed order from the input and
// runs the twiddle-free radix-2 (span 2) or radix-4 (span 4) butterflies.
inline void gatherFirstPass(const RealFftLayout& layout, const float* in)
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
inline void scatterLastPass(const RealFftLayout& layout, float* out, double scale)
{
    const std::size_t count = layout.half;
    const std::uint32_t* rev = layout.bitReversal;
    const double* zr = layout.workRe;
    const double* zi = layout.workIm;
    auto put = [&](std::size_t position, double r, double i) {
        float* o = out + 2 * rev[position];
        o[0] = static_cast<float>(r * scale);
        o[1] = static_cast<float>(i * scale);
    };
    if (count == 1) {
        put(0, zr[0], zi[0]);
        return;
    }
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
    gatherFirstPass(layout, in);
    const double* twiddles = layout.stageTwiddles;
    for (std::size_t q = firstTwiddledQuarter(count); q * 4 <= count; q *= 4) {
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
    for (q /= 4; q >= firstTwiddledQuarter(count) && q * 4 <= count; q /= 4) {
        offset -= stageTwiddleCount(q);
        runPass<V, true, false>(layout.workRe, layout.workIm, count, q, layout.stageTwiddles + offset);
    }
    // The doubled Z (see above) and the transform's own factor N give 2N = n.
    scatterLastPass(layout, out, 1.0 / static_cast<double>(layout.n));
}

} // namespace KOVWIN_LANE_ISA
} // namespace audiofft::detail
