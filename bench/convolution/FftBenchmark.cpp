// Transform pairs (forward + inverse) of the real FFT, and, when FFTW's
// headers were found at configure time, the same pairs on FFTW for
// comparison (double precision like ours, and single precision).

#include "convolution/R4Fft.h"

#include "convolution/TestSignals.h"
#include "FastestRepetition.h"

#include <benchmark/benchmark.h>

#include <vector>

#if KOVWIN_BENCH_WITH_FFTW
#include <fftw3.h>
#endif

namespace {

// Each iteration runs one forward and one inverse transform of n real samples, with the spectrum
// held as n/2 + 1 split re/im bins (129 for n = 256, 4,097 for n = 8,192).
void R4FftPair(benchmark::State& state, audiofft::FftKernels kernels)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    audiofft::R4Fft fft;
    // A kernel set this CPU cannot run reports an error for that variant instead of timing some
    // other code path.
    if (!fft.useKernels(kernels)) {
        state.SkipWithError("kernels not supported here");
        return;
    }
    // The size is set after the kernel choice, and both happen before the timing loop.
    fft.init(n);
    std::vector<float> signal = kovwin::test::randomSignal(n, 1);
    std::vector<float> re(n / 2 + 1), im(n / 2 + 1);
    for (auto _ : state) {
        fft.forward(signal.data(), re.data(), im.data());
        // The inverse writes back into signal, so each iteration transforms the previous
        // iteration's output rather than a fresh copy.
        fft.inverse(signal.data(), re.data(), im.data());
        benchmark::DoNotOptimize(signal.data());
    }
}
// The captured kernel set is passed as the second argument. With --benchmark_repetitions, the
// added "min" statistic reports the fastest repetition.
BENCHMARK_CAPTURE(R4FftPair, avx, audiofft::FftKernels::avx)->Arg(256)->Arg(8192)->ComputeStatistics("min", kovwin::bench::fastestRepetition);
BENCHMARK_CAPTURE(R4FftPair, sse2, audiofft::FftKernels::sse2)->Arg(256)->Arg(8192)->ComputeStatistics("min", kovwin::bench::fastestRepetition);
BENCHMARK_CAPTURE(R4FftPair, portable, audiofft::FftKernels::portable)->Arg(256)->Arg(8192)->ComputeStatistics("min", kovwin::bench::fastestRepetition);

#if KOVWIN_BENCH_WITH_FFTW
// FFTW's double and single precision interfaces differ only in their prefix.
struct FftwDouble {
    using Real = double;
    using Complex = fftw_complex;
    using Plan = fftw_plan;
    static Real* allocReal(int n) { return fftw_alloc_real(static_cast<std::size_t>(n)); }
    static Complex* allocComplex(int n) { return fftw_alloc_complex(static_cast<std::size_t>(n)); }
    // FFTW_PATIENT planning tries many algorithms and is slow, but plans are made once, before
    // timing.
    static Plan forward(int n, Real* r, Complex* c) { return fftw_plan_dft_r2c_1d(n, r, c, FFTW_PATIENT); }
    static Plan inverse(int n, Complex* c, Real* r) { return fftw_plan_dft_c2r_1d(n, c, r, FFTW_PATIENT); }
    static void execute(Plan p) { fftw_execute(p); }
    static void destroy(Plan p) { fftw_destroy_plan(p); }
    static void release(void* p) { fftw_free(p); }
};

struct FftwFloat {
    using Real = float;
    using Complex = fftwf_complex;
    using Plan = fftwf_plan;
    static Real* allocReal(int n) { return fftwf_alloc_real(static_cast<std::size_t>(n)); }
    static Complex* allocComplex(int n) { return fftwf_alloc_complex(static_cast<std::size_t>(n)); }
    static Plan forward(int n, Real* r, Complex* c) { return fftwf_plan_dft_r2c_1d(n, r, c, FFTW_PATIENT); }
    static Plan inverse(int n, Complex* c, Real* r) { return fftwf_plan_dft_c2r_1d(n, c, r, FFTW_PATIENT); }
    static void execute(Plan p) { fftwf_execute(p); }
    static void destroy(Plan p) { fftwf_destroy_plan(p); }
    static void release(void* p) { fftwf_free(p); }
};

// Api supplies FftwDouble or FftwFloat, so a single body covers both precisions.
template <typename Api>
void FftwPair(benchmark::State& state)
{
    const auto n = static_cast<int>(state.range(0));
    // FFTW's allocators return memory aligned for its SIMD code.
    typename Api::Real* signal = Api::allocReal(n);
    typename Api::Complex* spectrum = Api::allocComplex(n / 2 + 1);
    const typename Api::Plan forward = Api::forward(n, signal, spectrum);
    const typename Api::Plan inverse = Api::inverse(n, spectrum, signal);
    // FFTW planners other than FFTW_ESTIMATE may overwrite the arrays they plan on, so the signal
    // is filled only after both plans exist.
    const std::vector<float> input = kovwin::test::randomSignal(static_cast<std::size_t>(n), 1);
    // The float test signal is converted to Api::Real, which is double for FftwDouble.
    for (int i = 0; i < n; ++i)
        signal[i] = input[static_cast<std::size_t>(i)];
    for (auto _ : state) {
        Api::execute(forward);
        Api::execute(inverse);
        benchmark::DoNotOptimize(signal);
    }
    // The plans are destroyed before the arrays they were made on are freed.
    Api::destroy(forward);
    Api::destroy(inverse);
    Api::release(signal);
    Api::release(spectrum);
}
BENCHMARK_TEMPLATE(FftwPair, FftwDouble)->Arg(256)->Arg(8192)->ComputeStatistics("min", kovwin::bench::fastestRepetition);
BENCHMARK_TEMPLATE(FftwPair, FftwFloat)->Arg(256)->Arg(8192)->ComputeStatistics("min", kovwin::bench::fastestRepetition);
#endif

} // namespace
