/*
 * Runs uniformly partitioned overlap-add: init cuts the trimmed response into power-of-two blocks
 * and keeps each block's spectrum, zero-padded to twice its length. Every process chunk transforms
 * the partly gathered current block, multiplies it by the first segment, adds the older blocks'
 * products summed once per block, and adds the previous block's spill-over after the inverse.
 */
#include "convolution/Convolver.h"

#include "convolution/BlockMath.h"
#include "convolution/SpectrumKernels.h"

#include <algorithm>
#include <cstring>

namespace fftconvolver {

Convolver::Convolver() : fft(fftObject) {}

Convolver::~Convolver() { reset(); }

bool Convolver::init(std::size_t requestedBlockSize, const float* ir, std::size_t irLen)
{
    // Reset first, so every early return leaves the convolver empty instead of keeping an older
    // response.
    reset();
    if (requestedBlockSize == 0 || requestedBlockSize > kMaxBlockSize)
        return false;
    irLen = trimmedResponseLength(ir, irLen);
    if (irLen == 0)
        return true;

    // Example: 100 and 300 taps give blockSize 128, segmentSize 256, 129 bins and 3 segments, the
    // last holding 44 taps.
    blockSize = nextPowerOfTwo(requestedBlockSize);
    // A block of 128 inputs times 128 taps spans 255 samples, so a transform of 256 never wraps
    // around.
    segmentSize = 2 * blockSize;
    // Whole-number ceiling: a float quotient would drop or invent segments
    // for responses beyond 2^24 taps.
    const std::size_t segments = (irLen + blockSize - 1) / blockSize;
    binCount = blockSize + 1;
    fft.init(segmentSize);
    fftBuffer.resize(segmentSize);

    inputSpectra.reserve(segments);
    irSpectra.reserve(segments);
    for (std::size_t k = 0; k < segments; ++k)
        inputSpectra.push_back(std::make_unique<ComplexSegment>(binCount));
    for (std::size_t k = 0; k < segments; ++k) {
        const std::size_t taps = std::min(blockSize, irLen - k * blockSize);
        // Zeroing pads a short last segment and the whole second half.
        fftBuffer.setZero();
        std::memcpy(fftBuffer.data(), ir + k * blockSize, taps * sizeof(float));
        auto spectrum = std::make_unique<ComplexSegment>(binCount);
        fft.forward(fftBuffer.data(), spectrum->re(), spectrum->im());
        irSpectra.push_back(std::move(spectrum));
    }

    preSummed.resize(binCount);
    currentSum.resize(binCount);
    overlap.resize(blockSize);
    inputBuffer.resize(blockSize);
    inputFill = 0;
    ringPosition = 0;
    // Set last: should an allocation above throw, the convolver stays empty
    // (process outputs zeros) rather than half built.
    segmentCount = segments;
    return true;
}

void Convolver::process(const float* in, float* out, std::size_t count)
{
    // Audio thread: no allocation, no locks.
    if (segmentCount == 0) {
        std::fill(out, out + count, 0.0f);
        return;
    }

    std::size_t processed = 0;
    while (processed < count) {
        const std::size_t pos = inputFill;
        // n ends at the block boundary; a chunk crossing it is finished on the next pass of the
        // loop.
        const std::size_t n = std::min(blockSize - pos, count - processed);
        std::memcpy(inputBuffer.data() + pos, in + processed, n * sizeof(float));

        // The whole block, its not yet gathered part being zero, padded to
        // the transform length.
        std::memcpy(fftBuffer.data(), inputBuffer.data(), blockSize * sizeof(float));
        std::memset(fftBuffer.data() + blockSize, 0, blockSize * sizeof(float));
        // The current block takes the slot of the block K ago, which no segment needs any more,
        // and is transformed again on each chunk as it fills.
        ComplexSegment& current = *inputSpectra[ringPosition];
        fft.forward(fftBuffer.data(), current.re(), current.im());

        // Older blocks stay fixed while this one fills, so their products are summed once per
        // block, not once per chunk.
        if (pos == 0) {
            preSummed.setZero();
            for (std::size_t i = 1; i < segmentCount; ++i)
                preSummed.multiplyAccumulate(*irSpectra[i], *inputSpectra[(ringPosition + i) % segmentCount]);
        }
        const ComplexSegment& head = *irSpectra[0];
        complexMultiplyAdd(currentSum.re(), currentSum.im(), preSummed.re(), preSummed.im(), current.re(),
                           current.im(), head.re(), head.im(), binCount);
        fft.inverse(fftBuffer.data(), currentSum.re(), currentSum.im());

        // Only positions pos ... pos + n - 1 are new: earlier ones were output by earlier calls,
        // and the still-zero unfilled input cannot change them.
        sumBuffers(out + processed, fftBuffer.data() + pos, overlap.data() + pos, n);

        inputFill += n;
        if (inputFill == blockSize) {
            // Keeps the next block's unfilled part zero, as the padded transform needs.
            inputBuffer.setZero();
            inputFill = 0;
            // The second half of the last inverse is what this block spills into the next one.
            std::memcpy(overlap.data(), fftBuffer.data() + blockSize, blockSize * sizeof(float));
            // Stepping back makes the finished block's slot ringPosition + 1, one block old.
            ringPosition = ringPosition > 0 ? ringPosition - 1 : segmentCount - 1;
        }
        processed += n;
    }
}

void Convolver::clear()
{
    for (const std::unique_ptr<ComplexSegment>& spectrum : inputSpectra)
        spectrum->setZero();
    fftBuffer.setZero();
    preSummed.setZero();
    currentSum.setZero();
    overlap.setZero();
    inputBuffer.setZero();
    ringPosition = 0;
    inputFill = 0;
}

void Convolver::reset()
{
    inputSpectra.clear();
    irSpectra.clear();
    blockSize = 0;
    segmentSize = 0;
    segmentCount = 0;
    binCount = 0;
    fftBuffer.clear();
    // Length 0 releases the transform's tables.
    fft.init(0);
    preSummed.clear();
    currentSum.clear();
    overlap.clear();
    ringPosition = 0;
    inputBuffer.clear();
    inputFill = 0;
}

} // namespace fftconvolver
