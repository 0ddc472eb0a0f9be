// The cabinet's convolution: a two-stage convolver over a 4,274-tap response
// with 128-sample head blocks, fed one sample per call (as the effects chain
// does) and in longer calls. Reported as time per sample.

#include "convolution/ImprovConv.h"

#include "convolution/TestSignals.h"
#include "FastestRepetition.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr std::size_t kCabinetTaps = 4274;
constexpr std::size_t kHeadBlock = 128;
constexpr std::size_t kSignalLength = 1 << 16;

void ImprovConvCabinet(benchmark::State& state)
{
    const auto callLength = static_cast<std::size_t>(state.range(0));
    const std::vector<float> ir = kovwin::test::decayingResponse(kCabinetTaps, 1);
    fftconvolver::ImprovConv conv;
    conv.init(kHeadBlock, ir.data(), ir.size());
    std::vector<float> signal = kovwin::test::randomSignal(kSignalLength, 2);
    std::size_t position = 0;
    for (auto _ : state) {
        conv.process(signal.data() + position, signal.data() + position, callLength);
        position = (position + callLength) % (kSignalLength - callLength);
    }
    benchmark::DoNotOptimize(signal.data());
    state.counters["per_sample"] =
        benchmark::Counter(static_cast<double>(callLength), benchmark::Counter::kIsIterationInvariantRate |
                                                                benchmark::Counter::kInvert);
}
BENCHMARK(ImprovConvCabinet)->Arg(1)->Arg(64)->Arg(128)->Arg(256)->ComputeStatistics("min", kovwin::bench::fastestRepetition);

} // namespace
