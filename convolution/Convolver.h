#pragma once

#include "convolution/Buffer.h"
#include "convolution/ComplexSegment.h"
#include "convolution/R4Fft.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace fftconvolver {

// Zero-latency convolution with a fixed impulse response by uniformly
// partitioned overlap-add: the response is cut into segments of one block,
// each segment's spectrum is computed once in init, and every process call
// transforms the block gathered so far, so each output sample leaves in the
// same call as its input sample, whatever the call lengths.
class Convolver {
public:
    // Largest accepted block length; a longer one is refused by init. It
    // keeps the transform length within the FFT's 32-bit index tables. The
    // system's callers use 128 and 4,096.
    static constexpr std::size_t kMaxBlockSize = std::size_t{1} << 30;

    Convolver();
    virtual ~Convolver();

    Convolver(const Convolver&) = delete;
    Convolver& operator=(const Convolver&) = delete;

    // Builds the convolver for irLen taps of ir with blocks of blockSize
    // (rounded up to a power of two). Forgets all input history. Returns
    // false, leaving the convolver empty, for blockSize 0 or above
    // kMaxBlockSize; a response that is silent after trimming is accepted and
    // leaves the convolver empty (it then outputs zeros). Allocates.
    bool init(std::size_t blockSize, const float* ir, std::size_t irLen);

    // Audio thread: no allocation, no locks. Convolves count samples of in
    // into out; any count and any chunking. out may be the same array as in
    // (each chunk's input is taken before its output is written) but must
    // not overlap it otherwise.
    void process(const float* in, float* out, std::size_t count);

    // Returns to the empty state, releasing all spectra and buffers.
    void reset();
    // Forgets all input history as init does, keeping the response and every
    // buffer: no allocation. Not concurrent with process.
    void clear();

    std::size_t blockLength() const { return blockSize; }
    std::size_t segmentLength() const { return segmentSize; }
    std::size_t segments() const { return segmentCount; }
    bool isEmpty() const { return segmentCount == 0; }

private:
    std::size_t blockSize = 0;
    std::size_t segmentSize = 0;
    std::size_t segmentCount = 0;
    std::size_t binCount = 0;
    // inputSpectra[(ringPosition + i) mod K] holds the spectrum of the input
    // block i blocks before the one being gathered.
    std::vector<std::unique_ptr<ComplexSegment>> inputSpectra;
    std::vector<std::unique_ptr<ComplexSegment>> irSpectra;
    Buffer<float> fftBuffer;
    audiofft::R4Fft fftObject;
    audiofft::FFTAbstract& fft;
    ComplexSegment preSummed;  // segments 1 ... K-1, computed when a block starts
    ComplexSegment currentSum; // preSummed plus the current block times segment 0
    Buffer<float> overlap;
    std::size_t ringPosition = 0;
    Buffer<float> inputBuffer;
    std::size_t inputFill = 0;
};

} // namespace fftconvolver
