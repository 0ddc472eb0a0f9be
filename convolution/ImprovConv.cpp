/*
 * Splits the response in three: a head stage with small blocks covers the first t taps and sounds
 * at once; a first tail stage covers taps t to 2t, its output gathered through one tail block and
 * played during the next; a tail stage with blocks of t covers the rest, run once per full tail
 * block and heard two tail blocks later. Each delay matches that stage's offset into the response,
 * so the sum adds no latency.
 */
#include "convolution/ImprovConv.h"

#include "convolution/BlockMath.h"
#include "convolution/SpectrumKernels.h"

#include <algorithm>
#include <cstring>

namespace fftconvolver {

ImprovConv::~ImprovConv() { reset(); }

bool ImprovConv::init(std::size_t blockSize, const float* ir, std::size_t irLen)
{
    reset();
    // Unlike Convolver, a blockSize of 0 is accepted and raised to 1 below.
    if (blockSize > Convolver::kMaxBlockSize)
        return false;
    if (irLen == 0)
        return true;
    irLen = trimmedResponseLength(ir, irLen);
    blockSize = std::max<std::size_t>(blockSize, 1);
    if (irLen == 0)
        return true;

    // Both are powers of two with head no larger than tail, so head blocks divide a tail block
    // evenly and the fill lands exactly on t.
    headBlockSize = nextPowerOfTwo(std::min(blockSize, kTailBlockSize));
    tailBlockSize = nextPowerOfTwo(std::max(blockSize, kTailBlockSize));
    const std::size_t t = tailBlockSize;

    // Example: 3t + 5 taps give the head t taps, the first tail stage t and the tail stage t + 5.
    headStage.init(headBlockSize, ir, std::min(t, irLen));
    if (irLen > t) {
        firstTailStage.init(headBlockSize, ir + t, std::min(t, irLen - t));
        firstTailOutput.resize(t);
        firstTailReady.resize(t);
    }
    if (irLen > 2 * t) {
        tailStage.init(t, ir + 2 * t, irLen - 2 * t);
        tailOutput.resize(t);
        tailReady.resize(t);
        tailJobInput.resize(t);
    }
    // tailInput is allocated only when a tail exists; its size 0 selects the head-only path in
    // process.
    if (firstTailReady.size() > 0 || tailReady.size() > 0)
        tailInput.resize(t);
    tailInputFill = 0;
    readyPosition = 0;
    return true;
}

void ImprovConv::process(const float* in, float* out, std::size_t count)
{
    // Audio thread: no allocation, no locks.
    if (tailInput.size() == 0) {
        headStage.process(in, out, count);
        return;
    }

    const std::size_t h = headBlockSize;
    const std::size_t t = tailBlockSize;
    std::size_t processed = 0;
    while (processed < count) {
        // Chunks stop at head-block boundaries so the first tail stage runs on exactly h samples
        // each time.
        const std::size_t n = std::min(count - processed, h - tailInputFill % h);
        // Gather the input first: when out is in, the head stage's output
        // overwrites it, and the tail stages need it as it came in.
        float* gathered = tailInput.data() + tailInputFill;
        std::memcpy(gathered, in + processed, n * sizeof(float));
        headStage.process(gathered, out + processed, n);

        if (firstTailReady.size() > 0)
            sumBuffers(out + processed, out + processed, firstTailReady.data() + readyPosition, n);
        if (tailReady.size() > 0)
            sumBuffers(out + processed, out + processed, tailReady.data() + readyPosition, n);
        readyPosition += n;
        tailInputFill += n;

        if (firstTailReady.size() > 0 && tailInputFill % h == 0) {
            firstTailStage.process(tailInput.data() + tailInputFill - h, firstTailOutput.data() + tailInputFill - h, h);
            // At the end of a tail block the finished output becomes the ready buffer played
            // during the next block, and the old ready buffer is overwritten meanwhile.
            if (tailInputFill == t)
                firstTailReady.swapContents(firstTailOutput);
        }
        if (tailReady.size() > 0 && tailInputFill == t) {
            waitTailProcessing();
            // tailOutput holds the job started one tail block earlier; the copy keeps the new
            // job's input apart from tailInput, which the next block overwrites.
            tailReady.swapContents(tailOutput);
            std::memcpy(tailJobInput.data(), tailInput.data(), t * sizeof(float));
            startTailProcessing();
        }
        if (tailInputFill == t) {
            tailInputFill = 0;
            readyPosition = 0;
        }
        processed += n;
    }
}

void ImprovConv::startTailProcessing()
{
    tailStage.process(tailJobInput.data(), tailOutput.data(), tailBlockSize);
}

void ImprovConv::waitTailProcessing() {}

void ImprovConv::clear()
{
    headStage.clear();
    firstTailStage.clear();
    tailStage.clear();
    firstTailOutput.setZero();
    firstTailReady.setZero();
    tailOutput.setZero();
    tailReady.setZero();
    tailInput.setZero();
    tailJobInput.setZero();
    tailInputFill = 0;
    readyPosition = 0;
}

void ImprovConv::reset()
{
    headBlockSize = 0;
    tailBlockSize = 0;
    headStage.reset();
    firstTailStage.reset();
    tailStage.reset();
    firstTailOutput.clear();
    firstTailReady.clear();
    tailOutput.clear();
    tailReady.clear();
    tailInput.clear();
    tailJobInput.clear();
    tailInputFill = 0;
    readyPosition = 0;
}

} // namespace fftconvolver
