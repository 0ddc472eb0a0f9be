#pragma once

#include "convolution/Buffer.h"
#include "convolution/Convolver.h"

#include <cstddef>

namespace fftconvolver {

// Zero-latency convolution in two block sizes: the first T taps run in a
// small-block convolver (head stage); taps [T, 2T) run in a second
// small-block convolver whose results for one long block of T samples are
// added during the next (first tail stage); taps from 2T on run in a
// long-block convolver whose results for a long block are added two long
// blocks later (tail stage). Cheaper per sample than one small-block
// convolver over the whole response, with the same output.
class ImprovConv {
public:
    // The long block length unless the caller asks for a longer head block.
    static constexpr std::size_t kTailBlockSize = 4096;

    ImprovConv() = default;
    virtual ~ImprovConv();

    ImprovConv(const ImprovConv&) = delete;
    ImprovConv& operator=(const ImprovConv&) = delete;

    // Builds the stages for irLen taps of ir with a head block of blockSize
    // (0 counts as 1). Forgets all input history and precomputed tail output.
    // An empty or silent response leaves every stage empty (process then
    // outputs zeros). Returns true, except for a block size beyond
    // Convolver::kMaxBlockSize, which leaves the object empty. Allocates.
    bool init(std::size_t blockSize, const float* ir, std::size_t irLen);

    // Audio thread: no allocation, no locks. Convolves count samples; out
    // may be the same array as in but must not overlap it otherwise.
    void process(const float* in, float* out, std::size_t count);

    // Returns to the empty state, releasing every buffer.
    void reset();
    // Forgets all input history and pending tail output as init does,
    // keeping the stages and every buffer: no allocation. Not concurrent with
    // process.
    void clear();

    std::size_t headBlockLength() const { return headBlockSize; }
    std::size_t tailBlockLength() const { return tailBlockSize; }
    const Convolver& head() const { return headStage; }
    const Convolver& firstTail() const { return firstTailStage; }
    const Convolver& tail() const { return tailStage; }

protected:
    // Convolves tailJobInput into tailOutput over one long block. Called from
    // process when a long block completes; the result is first read one long
    // block later. This class runs it at once on the calling thread.
    virtual void startTailProcessing();
    // Called before the result of the previous startTailProcessing is read;
    // nothing to wait for when that work ran synchronously.
    virtual void waitTailProcessing();

private:
    std::size_t headBlockSize = 0;
    std::size_t tailBlockSize = 0;
    Convolver headStage;
    Convolver firstTailStage;
    Buffer<float> firstTailOutput; // the current long block's first-tail results
    Buffer<float> firstTailReady;  // the previous long block's, being added to the output
    Convolver tailStage;
    Buffer<float> tailOutput;
    Buffer<float> tailReady;
    Buffer<float> tailInput; // the current long block of input
    std::size_t tailInputFill = 0;
    std::size_t readyPosition = 0;
    Buffer<float> tailJobInput;
};

} // namespace fftconvolver
