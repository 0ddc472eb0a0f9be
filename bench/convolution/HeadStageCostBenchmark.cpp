// What one sample of the cabinet's head stage costs on our FFT and on FFTW:
// the operations a one-sample call of the zero-latency convolver performs
// (gather the block, forward transform, one spectrum product added to the
// pre-summed older blocks, inverse transform, add the overlap), with the
// older blocks' products at every block start, on any FFTAbstract. Run on
// R4Fft it matches ImprovConvCabinet/1, which checks the model; run on FFTW
// it estimates the same algorithm on that library.

#include "convolution/ComplexSegment.h"
#include "convolution/R4Fft.h"
#include "convolution/SpectrumKernels.h"

#include "convolution/TestSignals.h"
#include "FastestRepetition.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#if KOVWIN_BENCH_WITH_FFTW
#include <fftw3.h>
#endif

namespace {

constexpr std::size_t kBlock = 128;
constexpr std::size_t kSegments = 32; // 4,096 head taps

#if KOVWIN_BENCH_WITH_FFTW
// FFTW's single-precision real transform behind our interface: split spectra
// in, split spectra out, the inverse scaled by 1/n.
class FftwFloatReal : public audiofft::FFTAbstract {
public:
    ~FftwFloatReal() override { init(0); }
    void init(std::size_t n) override
    {
        if (size != 0) {
            fftwf_destroy_plan(forwardPlan);
            fftwf_destroy_plan(inversePlan);
            fftwf_free(real);
            fftwf_free(spectrum);
        }
        size = n;
        if (n == 0)
            return;
        const int length = static_cast<int>(n);
        real = fftwf_alloc_real(n);
        spectrum = fftwf_alloc_complex(n / 2 + 1);
        forwardPlan = fftwf_plan_dft_r2c_1d(length, real, spectrum, FFTW_PATIENT);
        inversePlan = fftwf_plan_dft_c2r_1d(length, spectrum, real, FFTW_PATIENT);
    }
    void forward(const float* in, float* re, float* im) override
    {
        std::memcpy(real, in, size * sizeof(float));
        fftwf_execute(forwardPlan);
        for (std::size_t k = 0; k <= size / 2; ++k) {
            re[k] = spectrum[k][0];
            im[k] = spectrum[k][1];
        }
    }
    void inverse(float* out, const float* re, const float* im) override
    {
        for (std::size_t k = 0; k <= size / 2; ++k) {
            spectrum[k][0] = re[k];
            spectrum[k][1] = im[k];
        }
        fftwf_execute(inversePlan);
        const float scale = 1.0f / static_cast<float>(size);
        for (std::size_t j = 0; j < size; ++j)
            out[j] = real[j] * scale;
    }

private:
    std::size_t size = 0;
    float* real = nullptr;
    fftwf_complex* spectrum = nullptr;
    fftwf_plan forwardPlan = nullptr;
    fftwf_plan inversePlan = nullptr;
};
#endif

template <typename Fft>
void HeadStageSample(benchmark::State& state)
{
    Fft transform;
    audiofft::FFTAbstract& fft = transform;
    fft.init(2 * kBlock);
    std::vector<fftconvolver::ComplexSegment> irSpectra(kSegments), inputSpectra(kSegments);
    std::vector<float> buffer = kovwin::test::randomSignal(2 * kBlock, 3);
    for (std::size_t k = 0; k < kSegments; ++k) {
        irSpectra[k].resize(kBlock + 1);
        inputSpectra[k].resize(kBlock + 1);
        fft.forward(buffer.data(), irSpectra[k].re(), irSpectra[k].im());
        fft.forward(buffer.data(), inputSpectra[k].re(), inputSpectra[k].im());
    }
    fftconvolver::ComplexSegment preSummed(kBlock + 1), currentSum(kBlock + 1);
    const std::vector<float> input = kovwin::test::randomSignal(kBlock, 4);
    std::vector<float> overlap(kBlock), output(kBlock);
    std::size_t position = 0;
    for (auto _ : state) {
        std::memcpy(buffer.data(), input.data(), kBlock * sizeof(float));
        std::memset(buffer.data() + kBlock, 0, kBlock * sizeof(float));
        fft.forward(buffer.data(), inputSpectra[0].re(), inputSpectra[0].im());
        if (position == 0) {
            preSummed.setZero();
            for (std::size_t i = 1; i < kSegments; ++i)
                preSummed.multiplyAccumulate(irSpectra[i], inputSpectra[i]);
        }
        fftconvolver::complexMultiplyAdd(currentSum.re(), currentSum.im(), preSummed.re(), preSummed.im(),
                                         inputSpectra[0].re(), inputSpectra[0].im(), irSpectra[0].re(),
                                         irSpectra[0].im(), kBlock + 1);
        fft.inverse(buffer.data(), currentSum.re(), currentSum.im());
        fftconvolver::sumBuffers(output.data() + position, buffer.data() + position, overlap.data() + position, 1);
        position = (position + 1) % kBlock;
    }
    benchmark::DoNotOptimize(output.data());
}
BENCHMARK_TEMPLATE(HeadStageSample, audiofft::R4Fft)->ComputeStatistics("min", kovwin::bench::fastestRepetition);
#if KOVWIN_BENCH_WITH_FFTW
BENCHMARK_TEMPLATE(HeadStageSample, FftwFloatReal)->ComputeStatistics("min", kovwin::bench::fastestRepetition);
#endif

} // namespace
