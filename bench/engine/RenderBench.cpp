#include "engine/instrument/MInstrument.h"
#include "support/EngineScene.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace kovwin::test;

namespace {

constexpr int kBlockFrames = 512;
constexpr float kHostRate = 48000.0f;

// An engine at 48 kHz with `voices` looping voices sounding in a pool of
// `pool` voices, optimal interpolation, effects off; the output filter on when asked.
std::unique_ptr<MInstrument> sceneWithSoundingVoices(int voices, bool filter, int pool = 0)
{
    auto engine = std::make_unique<MInstrument>();
    prepareEngine(*engine, pool > 0 ? pool : voices);
    engine->setSampleRate(kHostRate);
    MGroup& group = *engine->groupAt(0);
    group.settings.playMode = codeOf(PlayMode::roundRobin);
    addTestZone(*engine, group);
    engine->settings().filterType = codeOf(filter ? FilterType::lowPass : FilterType::none);
    engine->settings().filterCutoff = 0.4f;
    engine->deriveSettings();
    for (int v = 0; v < voices; ++v)
        sendMidi(*engine, 0x90, 36 + v % 48, 1 + v % 127, 0);
    renderBlock(*engine, 2, kBlockFrames);
    return engine;
}

void renderSoundingVoices(benchmark::State& state, bool filter, int pool = 0)
{
    const int voices = static_cast<int>(state.range(0));
    auto engine = sceneWithSoundingVoices(voices, filter, pool);
    std::vector<float> left(kBlockFrames), right(kBlockFrames);
    float* channels[2] = {left.data(), right.data()};
    for (auto _ : state) {
        engine->render(channels, 2, kBlockFrames);
        benchmark::DoNotOptimize(left.data());
    }
    int sounding = 0;
    for (MVoice* voice : engine->voiceSlots())
        sounding += voice->isActive() ? 1 : 0;
    if (sounding != voices)
        state.SkipWithError("not every voice kept sounding");
    const double voiceSamples = static_cast<double>(voices) * kBlockFrames;
    // Seconds per voice and output sample (shown with an SI prefix: "3.1n" is 3.1 ns).
    state.counters["time_per_voice_sample"] =
        benchmark::Counter(voiceSamples, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // Voices one core keeps sounding in real time at 48 kHz.
    state.counters["voices_per_core_48k"] =
        benchmark::Counter(voiceSamples / kHostRate, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_RenderVoicesEffectsOff(benchmark::State& state)
{
    renderSoundingVoices(state, false);
}
// Up to the largest pool an instrument may ask for (MInstrument::kMaxPolyphony).
BENCHMARK(BM_RenderVoicesEffectsOff)->Arg(32)->Arg(128)->Arg(MInstrument::kMaxPolyphony)->Unit(benchmark::kMicrosecond);

void BM_RenderVoicesFilterOn(benchmark::State& state)
{
    renderSoundingVoices(state, true);
}
BENCHMARK(BM_RenderVoicesFilterOn)->Arg(32)->Arg(128)->Arg(MInstrument::kMaxPolyphony)->Unit(benchmark::kMicrosecond);

// Idle slots cost one call per stretch, not one per sample: 32 voices
// sounding in the largest pool.
void BM_RenderVoicesInLargePool(benchmark::State& state)
{
    renderSoundingVoices(state, false, MInstrument::kMaxPolyphony);
}
BENCHMARK(BM_RenderVoicesInLargePool)->Arg(32)->Unit(benchmark::kMicrosecond);

} // namespace
