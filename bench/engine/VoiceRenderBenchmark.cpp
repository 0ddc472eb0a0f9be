// Per-sample cost of the voices: N voices of a looped stereo 16-bit sample
// rendered at 48 kHz with the 4-point optimal interpolation, reported as
// time per voice-sample.
#include "engine/MInstrument.h"
#include "engine/MVoice.h"
#include "engine/MZone.h"
#include "support/TempDirectory.h"
#include "support/WavWriter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kBlockSize = 256;
constexpr std::int64_t kSampleFrames = 48000;

std::string writeLoopedStereoSample(const kovwin::test::TempDirectory& folder)
{
    kovwin::test::WavContent wav;
    wav.format.channels = 2;
    wav.format.sampleRate = 44100;
    for (std::int64_t f = 0; f < kSampleFrames; ++f) {
        const double phase = 2.0 * M_PI * 220.0 * static_cast<double>(f) / 44100.0;
        wav.samples.push_back(static_cast<std::int32_t>(12000.0 * std::sin(phase)));
        wav.samples.push_back(static_cast<std::int32_t>(12000.0 * std::cos(phase)));
    }
    wav.withSampleChunk = true;
    wav.unityNote = 60;
    wav.loops = {{1000, 40000}};
    const std::string path = folder.file("looped.wav");
    kovwin::test::writeBytes(path, kovwin::test::wavBytes(wav));
    return path;
}

void renderVoices(benchmark::State& state)
{
    const auto voiceCount = static_cast<int>(state.range(0));
    kovwin::test::TempDirectory folder;
    MInstrument instrument;
    instrument.settings.diskStreaming = 0;
    instrument.settings.sixteenBitSamples = 1;
    instrument.settings.interpolation = 2;
    instrument.sampleRate = 48000.0f;
    MZone zone(&instrument, writeLoopedStereoSample(folder), nullptr, 0);
    zone.fitToSample();
    zone.updateCoefficients();

    std::vector<std::unique_ptr<MVoice>> voices;
    for (int i = 0; i < voiceCount; ++i) {
        voices.push_back(std::make_unique<MVoice>());
        voices.back()->startNote(&zone, static_cast<std::uint8_t>(48 + i % 25), 100, 0);
    }
    std::vector<float> mix(2 * kBlockSize);

    for (auto _ : state) {
        std::fill(mix.begin(), mix.end(), 0.0f);
        for (int s = 0; s < kBlockSize; ++s) {
            for (auto& voice : voices) {
                float left = 0.0f;
                float right = 0.0f;
                if (voice->renderSample(left, right)) {
                    mix[2 * s] += left;
                    mix[2 * s + 1] += right;
                }
            }
        }
        benchmark::DoNotOptimize(mix.data());
        benchmark::ClobberMemory();
    }
    state.counters["per_voice_sample"] = benchmark::Counter(
        static_cast<double>(voiceCount) * kBlockSize,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(renderVoices)->Arg(32)->Arg(256)->Arg(1000)->Unit(benchmark::kMicrosecond);
