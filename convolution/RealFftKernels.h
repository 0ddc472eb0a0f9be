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
#include "convolution/RealFftEdgePasses.h"
#include "convolution/RealFftLayout.h"
#include "convolution/RealFftPasses.h"

#include <cstddef>
#include <cstdint>

namespace audiofft::detail {
inline namespace KOVWIN_LANE_ISA {

// Complex points whose split arrays (16 KB) and twiddles stay in a
// first-level data cache: the passes of spans up to this run block by block.
constexpr std::size_t kCacheBlock = 1024;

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
