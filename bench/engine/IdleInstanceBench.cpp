// What an instance costs while it plays nothing, with every effect on: while
// the effects' tails still ring (silence runs through every stage) and once
// they have died. Reported as the share of one core the render takes in
// real time at 48 kHz with 512-frame blocks; and how long creating an
// engine takes.
#include "engine/instrument/MInstrument.h"
#include "support/EngineScene.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace kovwin::test;

namespace {

constexpr int kBlockFrames = 512;
constexpr float kHostRate = 48000.0f;

std::unique_ptr<MInstrument> idleInstanceWithEveryEffect()
{
    auto engine = std::make_unique<MInstrument>();
    prepareEngine(*engine, 32);
    engine->setSampleRate(kHostRate);
    addTestZone(*engine, *engine->groupAt(0));
    MInstrumentSettings& s = engine->settings();
    s.ampEnabled = s.cabinetEnabled = s.delayEnabled = s.chorusEnabled = s.reverbEnabled = 1;
    s.delayFeedback = 0.3f;
    engine->deriveSettings();
    // A short note leaves tails in every stage; measured from its end on.
    sendMidi(*engine, 0x90, 60, 100, 0);
    renderBlock(*engine, 2, kBlockFrames);
    sendMidi(*engine, 0x80, 60, 0, 0);
    while (!activeVoices(*engine).empty())
        renderBlock(*engine, 2, kBlockFrames);
    return engine;
}

// Seconds of render per second of audio, in percent (shown with a time unit).
void reportCoreShare(benchmark::State& state)
{
    state.counters["core_percent"] = benchmark::Counter(
        kBlockFrames / kHostRate / 100.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_IdleInstanceEveryEffectTailsDied(benchmark::State& state)
{
    constexpr bool tailsDied = true;
    auto engine = idleInstanceWithEveryEffect();
    std::vector<float> left(kBlockFrames), right(kBlockFrames);
    float* channels[2] = {left.data(), right.data()};
    // At most a minute of audio for the tails to die.
    for (int block = 0; block < 60 * 48000 / kBlockFrames && !engine->effects().isIdle(); ++block)
        engine->render(channels, 2, kBlockFrames);
    if (tailsDied != engine->effects().isIdle()) {
        state.SkipWithError(tailsDied ? "the tails never died" : "idle too early");
        return;
    }
    for (auto _ : state) {
        engine->render(channels, 2, kBlockFrames);
        benchmark::DoNotOptimize(left.data());
    }
    reportCoreShare(state);
}

// Silence through every stage while the tails ring: the instance is built
// again (untimed) before its tails could die.
void BM_IdleInstanceEveryEffectTailsRinging(benchmark::State& state)
{
    auto engine = idleInstanceWithEveryEffect();
    std::vector<float> left(kBlockFrames), right(kBlockFrames);
    float* channels[2] = {left.data(), right.data()};
    int blocks = 0;
    for (auto _ : state) {
        engine->render(channels, 2, kBlockFrames);
        benchmark::DoNotOptimize(left.data());
        if (++blocks == 100) {
            state.PauseTiming();
            if (engine->effects().isIdle())
                state.SkipWithError("the tails died while measured");
            engine = idleInstanceWithEveryEffect();
            blocks = 0;
            state.ResumeTiming();
        }
    }
    reportCoreShare(state);
}
BENCHMARK(BM_IdleInstanceEveryEffectTailsRinging)->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_IdleInstanceEveryEffectTailsDied)->Unit(benchmark::kMicrosecond);

// A new engine: construction and the host's prepare at 48 kHz.
void BM_CreateInstance(benchmark::State& state)
{
    for (auto _ : state) {
        auto engine = std::make_unique<MInstrument>();
        engine->setSampleRate(kHostRate);
        benchmark::DoNotOptimize(engine.get());
    }
}
BENCHMARK(BM_CreateInstance)->Unit(benchmark::kMillisecond);

} // namespace
