#pragma once

// The arithmetic of R4Fft, written over a lane type (see DoubleLanes.h).
//
// A real transform of length n runs as a complex transform of N = n/2 points
// on z[m] = x[2m] + i*x[2m+1], followed by a split step that separates the
// spectra of the even and odd samples. The complex transform is radix 4 (plus
// one radix-2 stage when log2 N is odd) on split real/imaginary arrays:
// decimation in frequency forward, which leaves its result in bit-reversed
// order, and decimation in time inverse, which takes bit-reversed input. The
// split steps read and write through the bit-reversal table, so no separate
// reordering pass is needed.

#include "convolution/DoubleLanes.h"

#include <cstddef>
#include <cstdint>

namespace audiofft::detail {

// Everything a transform of one length needs; the arrays belong to R4Fft.
struct RealFftLayout {
    std::size_t n = 0;                          // real length
    std::size_t half = 0;                       // N = n/2 complex points
    const std::uint32_t* bitReversal = nullptr; // N entries
    const double* stageTwiddles = nullptr;      // radix-4 stages, largest span first, 6 * span/4 each
    const double* splitCos = nullptr;           // cos(2*pi*k/n) / 2, k = 0 ... N/2
    const double* splitSin = nullptr;           // sin(2*pi*k/n) / 2, k = 0 ... N/2
    double* workRe = nullptr;                   // N entries
    double* workIm = nullptr;                   // N entries
};

// Doubles of twiddle table one radix-4 stage of quarter span q uses.
constexpr std::size_t stageTwiddleCount(std::size_t q) { return 6 * q; }

// The twiddle table of one radix-4 stage: w^j, w^2j and w^3j, j < q, as six
// arrays of q values (real and imaginary parts of each power).
struct StageTwiddles {
    const double *w1r, *w1i, *w2r, *w2i, *w3r, *w3i;
    StageTwiddles(const double* table, std::size_t q)
        : w1r(table), w1i(table + q), w2r(table + 2 * q), w2i(table + 3 * q), w3r(table + 4 * q), w3i(table + 5 * q)
    {
    }
};

// Forward radix-4 butterflies of span 4q, twiddles w^j, w^2j, w^3j with
// w = e^(-2*pi*i/(4q)). Outputs go to the quarters in bit-reversed order.
template <typename V>
void radix4ForwardStage(double* re, double* im, std::size_t count, std::size_t q, const double* twiddles)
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
            // t3 = -i * (a1 - a3)
            const V t3r = a1i - a3i, t3i = a3r - a1r;
            L::store(r + j, t0r + t2r);
            L::store(i + j, t0i + t2i);
            const V u1r = t0r - t2r, u1i = t0i - t2i;
            const V u2r = t1r + t3r, u2i = t1i + t3i;
            const V u3r = t1r - t3r, u3i = t1i - t3i;
            const V c1r = L::load(w.w1r + j), c1i = L::load(w.w1i + j);
            const V c2r = L::load(w.w2r + j), c2i = L::load(w.w2i + j);
            const V c3r = L::load(w.w3r + j), c3i = L::load(w.w3i + j);
            L::store(r + j + q, u1r * c2r - u1i * c2i);
            L::store(i + j + q, u1r * c2i + u1i * c2r);
            L::store(r + j + 2 * q, u2r * c1r - u2i * c1i);
            L::store(i + j + 2 * q, u2r * c1i + u2i * c1r);
            L::store(r + j + 3 * q, u3r * c3r - u3i * c3i);
            L::store(i + j + 3 * q, u3r * c3i + u3i * c3r);
        }
    }
}

// Inverse of radix4ForwardStage (conjugate twiddles), scaled by 4.
template <typename V>
void radix4InverseStage(double* re, double* im, std::size_t count, std::size_t q, const double* twiddles)
{
    using L = Lanes<V>;
    const StageTwiddles w(twiddles, q);
    for (std::size_t start = 0; start < count; start += 4 * q) {
        double* r = re + start;
        double* i = im + start;
        for (std::size_t j = 0; j < q; j += L::width) {
            const V b0r = L::load(r + j), b0i = L::load(i + j);
            const V b1r = L::load(r + j + q), b1i = L::load(i + j + q);
            const V b2r = L::load(r + j + 2 * q), b2i = L::load(i + j + 2 * q);
            const V b3r = L::load(r + j + 3 * q), b3i = L::load(i + j + 3 * q);
            const V c1r = L::load(w.w2r + j), c1i = L::load(w.w2i + j);
            const V c2r = L::load(w.w1r + j), c2i = L::load(w.w1i + j);
            const V c3r = L::load(w.w3r + j), c3i = L::load(w.w3i + j);
            // b * conj(w)
            const V d1r = b1r * c1r + b1i * c1i, d1i = b1i * c1r - b1r * c1i;
            const V d2r = b2r * c2r + b2i * c2i, d2i = b2i * c2r - b2r * c2i;
            const V d3r = b3r * c3r + b3i * c3i, d3i = b3i * c3r - b3r * c3i;
            const V sr = b0r + d1r, si = b0i + d1i;
            const V dr = b0r - d1r, di = b0i - d1i;
            const V pr = d2r + d3r, pi = d2i + d3i;
            // m = i * (d2 - d3)
            const V mr = d3i - d2i, mi = d2r - d3r;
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

// The last forward stage (first inverse stage) of span 4, whose twiddles are
// all 1: one butterfly per four neighbouring points. forwardDirection selects
// the sign of the quarter rotation.
inline void radix4SpanFour(double* re, double* im, std::size_t count, bool forwardDirection)
{
    for (std::size_t s = 0; s < count; s += 4) {
        const double a0r = re[s], a0i = im[s];
        const double a1r = re[s + 1], a1i = im[s + 1];
        const double a2r = re[s + 2], a2i = im[s + 2];
        const double a3r = re[s + 3], a3i = im[s + 3];
        const double t0r = a0r + a2r, t0i = a0i + a2i;
        const double t1r = a0r - a2r, t1i = a0i - a2i;
        if (forwardDirection) {
            const double t2r = a1r + a3r, t2i = a1i + a3i;
            const double t3r = a1i - a3i, t3i = a3r - a1r; // -i * (a1 - a3)
            re[s] = t0r + t2r;
            im[s] = t0i + t2i;
            re[s + 1] = t0r - t2r;
            im[s + 1] = t0i - t2i;
            re[s + 2] = t1r + t3r;
            im[s + 2] = t1i + t3i;
            re[s + 3] = t1r - t3r;
            im[s + 3] = t1i - t3i;
        } else {
            // Here a0..a3 are the bit-reversed quarters b0, b1, b2, b3.
            const double sr = a0r + a1r, si = a0i + a1i;
            const double dr = a0r - a1r, di = a0i - a1i;
            const double pr = a2r + a3r, pi = a2i + a3i;
            const double mr = a3i - a2i, mi = a2r - a3r; // i * (b2 - b3)
            re[s] = sr + pr;
            im[s] = si + pi;
            re[s + 1] = dr + mr;
            im[s + 1] = di + mi;
            re[s + 2] = sr - pr;
            im[s + 2] = si - pi;
            re[s + 3] = dr - mr;
            im[s + 3] = di - mi;
        }
    }
}

// Radix-2 butterflies of span 2 (twiddle 1); forward and inverse alike.
inline void radix2SpanTwo(double* re, double* im, std::size_t count)
{
    for (std::size_t s = 0; s < count; s += 2) {
        const double ar = re[s], ai = im[s];
        const double br = re[s + 1], bi = im[s + 1];
        re[s] = ar + br;
        im[s] = ai + bi;
        re[s + 1] = ar - br;
        im[s + 1] = ai - bi;
    }
}

// Runs the radix-4 stages from span count down (forward) or up (inverse),
// with the radix-2 stage last (forward) or first (inverse) when log2 count is
// odd. Stages whose quarter span is narrower than the lanes run one value at
// a time.
template <typename V>
void complexStages(const RealFftLayout& layout, bool forwardDirection)
{
    const std::size_t count = layout.half;
    double* re = layout.workRe;
    double* im = layout.workIm;
    std::size_t stageCount = 0;
    std::size_t smallestSpan = count;
    while (smallestSpan >= 4) {
        ++stageCount;
        smallestSpan /= 4;
    }
    const bool hasRadix2 = smallestSpan == 2;

    if (forwardDirection) {
        const double* twiddles = layout.stageTwiddles;
        for (std::size_t span = count; span >= 4; span /= 4) {
            const std::size_t q = span / 4;
            if (q == 1)
                radix4SpanFour(re, im, count, true);
            else if (q < Lanes<V>::width)
                radix4ForwardStage<double>(re, im, count, q, twiddles);
            else
                radix4ForwardStage<V>(re, im, count, q, twiddles);
            twiddles += stageTwiddleCount(q);
        }
        if (hasRadix2)
            radix2SpanTwo(re, im, count);
    } else {
        if (hasRadix2)
            radix2SpanTwo(re, im, count);
        // Twiddles of the stages are stored largest span first: walk back.
        std::size_t offset = 0;
        for (std::size_t span = count; span >= 4; span /= 4)
            offset += stageTwiddleCount(span / 4);
        for (std::size_t span = smallestSpan * 4; span <= count && stageCount > 0; span *= 4, --stageCount) {
            const std::size_t q = span / 4;
            offset -= stageTwiddleCount(q);
            const double* twiddles = layout.stageTwiddles + offset;
            if (q == 1)
                radix4SpanFour(re, im, count, false);
            else if (q < Lanes<V>::width)
                radix4InverseStage<double>(re, im, count, q, twiddles);
            else
                radix4InverseStage<V>(re, im, count, q, twiddles);
        }
    }
}

// Forward real transform: in (n floats) -> re, im (n/2 + 1 floats each).
template <typename V>
void realForward(const RealFftLayout& layout, const float* in, float* re, float* im)
{
    const std::size_t count = layout.half;
    double* zr = layout.workRe;
    double* zi = layout.workIm;
    for (std::size_t m = 0; m < count; ++m) {
        zr[m] = in[2 * m];
        zi[m] = in[2 * m + 1];
    }
    complexStages<V>(layout, true);

    const std::uint32_t* rev = layout.bitReversal;
    // Bins 0 and n/2 come from Z[0] alone.
    re[0] = static_cast<float>(zr[0] + zi[0]);
    im[0] = 0.0f;
    re[count] = static_cast<float>(zr[0] - zi[0]);
    im[count] = 0.0f;
    // X[k] = E + W^k * O and X[N-k] = conj(E - W^k * O), with
    // E = (Z[k] + conj Z[N-k]) / 2, O = (Z[k] - conj Z[N-k]) / 2i, W = e^(-2*pi*i/n);
    // the halves are folded into the tables and the factor below.
    for (std::size_t k = 1; k <= count / 2; ++k) {
        const std::size_t a = rev[k], b = rev[count - k];
        const double er = 0.5 * (zr[a] + zr[b]), ei = 0.5 * (zi[a] - zi[b]);
        const double orr = zi[a] + zi[b], oi = zr[b] - zr[a];
        const double c = layout.splitCos[k], s = layout.splitSin[k];
        const double wor = c * orr + s * oi, woi = c * oi - s * orr;
        re[k] = static_cast<float>(er + wor);
        im[k] = static_cast<float>(ei + woi);
        re[count - k] = static_cast<float>(er - wor);
        im[count - k] = static_cast<float>(woi - ei);
    }
}

// Inverse real transform: re, im (n/2 + 1 floats each; im[0] and im[n/2] are
// not read) -> out (n floats), scaled by 1/n.
template <typename V>
void realInverse(const RealFftLayout& layout, float* out, const float* re, const float* im)
{
    const std::size_t count = layout.half;
    double* zr = layout.workRe;
    double* zi = layout.workIm;
    const std::uint32_t* rev = layout.bitReversal;
    // 2 Z[k] = (X[k] + conj X[N-k]) + i * conj(W^k) * (X[k] - conj X[N-k]);
    // the table holds cos/2 and sin/2, hence the factor 2 on the rotation.
    const double x0 = re[0], xN = re[count];
    zr[0] = x0 + xN;
    zi[0] = x0 - xN;
    for (std::size_t k = 1; k <= count / 2; ++k) {
        const double ar = re[k], ai = im[k];
        const double br = re[count - k], bi = im[count - k];
        const double er = ar + br, ei = ai - bi;
        const double dr = ar - br, di = ai + bi;
        const double c = 2.0 * layout.splitCos[k], s = 2.0 * layout.splitSin[k];
        // o = conj(W^k) * d, W^k = c - i*s
        const double orr = c * dr - s * di, oi = c * di + s * dr;
        // Z[k] = e + i*o, Z[N-k] = conj(e - i*o)
        zr[rev[k]] = er - oi;
        zi[rev[k]] = ei + orr;
        zr[rev[count - k]] = er + oi;
        zi[rev[count - k]] = orr - ei;
    }
    complexStages<V>(layout, false);

    const double scale = 1.0 / static_cast<double>(layout.n);
    for (std::size_t m = 0; m < count; ++m) {
        out[2 * m] = static_cast<float>(zr[m] * scale);
        out[2 * m + 1] = static_cast<float>(zi[m] * scale);
    }
}

} // namespace audiofft::detail
