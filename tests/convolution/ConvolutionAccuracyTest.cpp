// Both zero-latency convolvers against direct convolution, over response
// lengths around the block and stage boundaries and over call lengths from
// one sample to whole blocks, in place and into a separate array.

#include "convolution/Convolver.h"
#include "convolution/ImprovConv.h"

#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kBlockSize = 128;
constexpr std::size_t kFirstInput = 77; // the input is silent before this sample

// Silence, then a burst of noise, isolated impulses at odd block phases, and
// a closing burst: sparse enough for a cheap direct reference, varied enough
// to reach every segment and stage from every block phase.
std::vector<float> sparseInput(std::size_t length, unsigned seed)
{
    std::vector<float> input(length, 0.0f);
    const std::vector<float> noise = kovwin::test::randomSignal(length, seed);
    for (std::size_t i = kFirstInput; i < kFirstInput + 200 && i < length; ++i)
        input[i] = noise[i];
    std::mt19937 generator(seed);
    for (int i = 0; i < 8; ++i) {
        const std::size_t at = kFirstInput + generator() % (length - kFirstInput);
        input[at] = noise[at];
    }
    for (std::size_t i = length > 150 ? length - 150 : 0; i < length; ++i)
        input[i] = noise[i];
    input[kFirstInput] = 1.0f;
    return input;
}

std::vector<std::size_t> callLengths(const std::string& pattern, std::size_t total)
{
    std::vector<std::size_t> lengths;
    std::mt19937 generator(42);
    for (std::size_t done = 0; done < total;) {
        std::size_t n = 0;
        if (pattern == "1")
            n = 1;
        else if (pattern == "37")
            n = 37;
        else if (pattern == "block")
            n = kBlockSize;
        else
            n = 1 + generator() % 700;
        n = std::min(n, total - done);
        lengths.push_back(n);
        done += n;
    }
    return lengths;
}

template <typename Conv>
std::vector<float> stream(Conv& conv, const std::vector<float>& input, const std::vector<std::size_t>& calls,
                          bool inPlace)
{
    std::vector<float> out(input.size(), 0.0f);
    std::vector<float> buffer = input;
    std::size_t done = 0;
    for (std::size_t n : calls) {
        if (inPlace) {
            conv.process(buffer.data() + done, buffer.data() + done, n);
        } else {
            conv.process(input.data() + done, out.data() + done, n);
        }
        done += n;
    }
    return inPlace ? buffer : out;
}

struct Reference {
    std::vector<float> ir;
    std::vector<float> input;
    std::vector<double> expected;
    double tolerance = 0.0;
};

Reference makeReference(std::size_t irLen, std::size_t blockSize = kBlockSize)
{
    Reference r;
    r.ir = kovwin::test::decayingResponse(irLen, static_cast<unsigned>(irLen));
    r.input = sparseInput(irLen + kFirstInput + 400, static_cast<unsigned>(irLen) + 1);
    r.expected = kovwin::test::directConvolution(r.input, r.ir, r.input.size());
    // Single-precision spectra: errors scale with the response's energy and
    // the number of partitions summed.
    double energy = 0.0;
    for (float h : r.ir)
        energy += static_cast<double>(h) * h;
    r.tolerance = 3e-7 * std::sqrt(energy) * std::sqrt(static_cast<double>(irLen / blockSize + 1));
    return r;
}

template <typename Conv>
void checkAgainstDirectConvolution(std::size_t irLen)
{
    const char* patterns[] = {"1", "37", "block", "random"};
    const Reference r = makeReference(irLen);
    Conv conv;
    for (const char* pattern : patterns) {
        for (bool inPlace : {false, true}) {
            SCOPED_TRACE(testing::Message() << "calls of " << pattern << (inPlace ? ", in place" : ", separate output"));
            ASSERT_TRUE(conv.init(kBlockSize, r.ir.data(), r.ir.size()));
            const std::vector<std::size_t> calls = callLengths(pattern, r.input.size());
            const std::vector<float> out = stream(conv, r.input, calls, inPlace);
            // Calls that end before the first input sample see silence only,
            // and must give exact zeros (within a call, rounding of later
            // samples may reach earlier outputs).
            std::size_t silentEnd = 0;
            for (std::size_t i = 0; silentEnd + calls[i] <= kFirstInput; ++i)
                silentEnd += calls[i];
            for (std::size_t i = 0; i < silentEnd; ++i)
                ASSERT_EQ(out[i], 0.0f) << "output before the first input sample, at " << i;
            EXPECT_LE(kovwin::test::maxAbsDifference(out, r.expected), r.tolerance);
        }
    }
}

// Response lengths around the block (128) and long-block (4,096) boundaries,
// the cabinet's 4,274 taps, and responses that need every stage.
const std::size_t kResponseLengths[] = {1, 127, 128, 129, 178, 4096, 4274, 10000, 40000};

std::string lengthName(const testing::TestParamInfo<std::size_t>& info)
{
    return std::to_string(info.param) + "Taps";
}

} // namespace

class ConvolverAccuracy : public testing::TestWithParam<std::size_t> {};
class ImprovConvAccuracy : public testing::TestWithParam<std::size_t> {};

TEST_P(ConvolverAccuracy, MatchesDirectConvolutionForAnyCallLength)
{
    checkAgainstDirectConvolution<fftconvolver::Convolver>(GetParam());
}

TEST_P(ImprovConvAccuracy, MatchesDirectConvolutionForAnyCallLength)
{
    checkAgainstDirectConvolution<fftconvolver::ImprovConv>(GetParam());
}

INSTANTIATE_TEST_SUITE_P(ResponseLengths, ConvolverAccuracy, testing::ValuesIn(kResponseLengths), lengthName);
INSTANTIATE_TEST_SUITE_P(ResponseLengths, ImprovConvAccuracy, testing::ValuesIn(kResponseLengths), lengthName);

TEST(ImprovConvStages, HeadBlockOfZeroWorksAsOneSampleBlocks)
{
    const Reference r = makeReference(300, 1);
    fftconvolver::ImprovConv conv;
    ASSERT_TRUE(conv.init(0, r.ir.data(), r.ir.size()));
    ASSERT_EQ(conv.headBlockLength(), 1u);
    const std::vector<float> out = stream(conv, r.input, callLengths("37", r.input.size()), true);
    EXPECT_LE(kovwin::test::maxAbsDifference(out, r.expected), r.tolerance);
}

TEST(ImprovConvStages, UnitImpulseReproducesAResponseThatReachesTheTailStage)
{
    const std::size_t irLen = 2 * fftconvolver::ImprovConv::kTailBlockSize + 500;
    const std::vector<float> ir = kovwin::test::decayingResponse(irLen, 12);
    fftconvolver::ImprovConv conv;
    ASSERT_TRUE(conv.init(kBlockSize, ir.data(), ir.size()));
    std::vector<float> signal(irLen + 100, 0.0f);
    signal[0] = 1.0f;
    conv.process(signal.data(), signal.data(), signal.size());
    for (std::size_t i = 0; i < irLen; ++i)
        ASSERT_NEAR(signal[i], ir[i], 1e-6f) << i;
    for (std::size_t i = irLen; i < signal.size(); ++i)
        ASSERT_NEAR(signal[i], 0.0f, 1e-6f) << i;
}
