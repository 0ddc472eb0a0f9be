// Per-sample cost of the voices: N voices of a looped stereo 16-bit sample
// rendered at 48 kHz with the 4-point optimal interpolation, reported as
// time per voice-sample. Once through renderSample (one virtual call per
// voice and sample) and once through renderStretch, the block path the
// engine's render uses.
#include "engine/instrument/MInstrument.h"
#include "engine/voice/MVoice.h"
#include "engine/model/MZone.h"
#include "support/TempDirectory.h"
#include "support/WavWriter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Frames per iteration, and the voice-sample count per voice that the counter divides by.
constexpr int kBlockSize = 256;
// About 1.09 s at 44100 Hz, so the loop points 1000 and 40000 fall inside the sample.
constexpr std::int64_t kSampleFrames = 48000;

// Interleaved frames, sine on the left and cosine on the right, at 12000 so they fit 16 bits. The
// file is 44100 Hz while the engine runs at 48000, so every voice resamples.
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
    // The loop keeps every voice sounding for as long as the benchmark runs.
    wav.withSampleChunk = true;
    wav.unityNote = 60;
    wav.loops = {{1000, 40000}};
    const std::string path = folder.file("looped.wav");
    kovwin::test::writeBytes(path, kovwin::test::wavBytes(wav));
    return path;
}

// Members are destroyed in reverse order: the voices, which hold the raw zone pointer, go before
// the zone, and the zone goes before the instrument and the folder holding its file.
struct VoiceScene {
    explicit VoiceScene(int voiceCount)
    {
        instrument.settings().diskStreaming = 0;
        instrument.settings().sixteenBitSamples = 1;
        instrument.settings().interpolation = codeOf(InterpolationType::optimal);
        instrument.setSampleRate(48000.0f);
        zone = std::make_unique<MZone>(instrument.zoneContext(), writeLoopedStereoSample(folder), nullptr, 0);
        zone->fitToSample();
        zone->updateCoefficients();
        for (int i = 0; i < voiceCount; ++i) {
            voices.push_back(std::make_unique<MVoice>());
            // Keys 48 to 72 around unity note 60 give each voice a different step. Voice 25 wraps
            // back to key 48.
            voices.back()->startNote(zone.get(), static_cast<std::uint8_t>(48 + i % 25), 100, 0);
        }
    }

    kovwin::test::TempDirectory folder;
    MInstrument instrument;
    std::unique_ptr<MZone> zone;
    std::vector<std::unique_ptr<MVoice>> voices;
};

// Voice-samples per iteration divided by time, then inverted, give seconds per voice-sample. For
// example, 32 voices × 256 frames = 8192, so an iteration of 100 µs reports about 12.2 ns.
void reportPerVoiceSample(benchmark::State& state, int voiceCount)
{
    state.counters["per_voice_sample"] = benchmark::Counter(
        static_cast<double>(voiceCount) * kBlockSize,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Frame-major order: every voice gives one sample per frame. Samples are mixed into interleaved
// L/R slots only when renderSample returns true.
void renderVoices(benchmark::State& state)
{
    const auto voiceCount = static_cast<int>(state.range(0));
    VoiceScene scene(voiceCount);
    std::vector<float> mix(2 * kBlockSize);
    for (auto _ : state) {
        std::fill(mix.begin(), mix.end(), 0.0f);
        for (int s = 0; s < kBlockSize; ++s) {
            for (auto& voice : scene.voices) {
                float left = 0.0f;
                float right = 0.0f;
                if (voice->renderSample(left, right)) {
                    mix[2 * s] += left;
                    mix[2 * s + 1] += right;
                }
            }
        }
        // Keeps the compiler from dropping the mix, which nothing else reads.
        benchmark::DoNotOptimize(mix.data());
        benchmark::ClobberMemory();
    }
    reportPerVoiceSample(state, voiceCount);
}

// One renderStretch per voice per block, with neutral modulation: bend ratio, LFO pitch factor,
// gain and both pan gains all 1, the LFO value at 0, and no frame bending.
void renderVoicesInStretches(benchmark::State& state)
{
    const auto voiceCount = static_cast<int>(state.range(0));
    VoiceScene scene(voiceCount);
    const std::vector<float> ones(kBlockSize, 1.0f);
    const std::vector<float> zeros(kBlockSize, 0.0f);
    // The trailing () value-initialises every flag to false.
    const std::unique_ptr<bool[]> notBending(new bool[kBlockSize]());
    std::vector<float> left(kBlockSize);
    std::vector<float> right(kBlockSize);
    float* channels[2] = {left.data(), right.data()};
    MVoiceStretch stretch;
    stretch.count = kBlockSize;
    stretch.bendRatio = ones.data();
    stretch.bending = notBending.get();
    stretch.lfoValue = zeros.data();
    stretch.lfoPitchFactor = ones.data();
    stretch.gain = ones.data();
    stretch.panGainLeft = ones.data();
    stretch.panGainRight = ones.data();
    stretch.channels = channels;
    stretch.numChannels = 2;
    for (auto _ : state) {
        // Cleared each iteration so that every block starts from the same buffers.
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        for (auto& voice : scene.voices)
            voice->renderStretch(stretch);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
        benchmark::ClobberMemory();
    }
    reportPerVoiceSample(state, voiceCount);
}

} // namespace

// Both paths use the same voice counts, so their per_voice_sample figures compare directly.
BENCHMARK(renderVoices)->Arg(32)->Arg(256)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(renderVoicesInStretches)->Arg(32)->Arg(256)->Arg(1000)->Unit(benchmark::kMicrosecond);
