#include "engine/effects/MEffectsChain.h"
#include "engine/settings/MInstrumentSettings.h"
#include "support/EffectSettings.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

constexpr double kRate = 48000.0;

MInstrumentSettings effectSettings(bool amp, bool cabinet, bool delay, bool chorus, bool reverb)
{
    MInstrumentSettings s = kovwin::test::defaultEffectSettings();
    s.ampEnabled = amp;
    s.cabinetEnabled = cabinet;
    s.delayEnabled = delay;
    s.chorusEnabled = chorus;
    s.reverbEnabled = reverb;
    s.delayFeedback = 0.3f; // audible repeats
    return s;
}

// ns per stereo frame of MEffectsChain::process at 48 kHz, one frame per
// call; the items processed are frames. Arguments: one bit per stage (amp, cabinet, delay,
// chorus, reverb).
void BM_EffectsChainFrame(benchmark::State& state)
{
    const int stages = static_cast<int>(state.range(0));
    auto chain = std::make_unique<MEffectsChain>();
    chain->prepare(MStageSetup{kRate});
    chain->setParameters(effectSettings(stages & 1, stages & 2, stages & 4, stages & 8, stages & 16));
    int n = 0;
    for (auto _ : state) {
        float left = 0.3f * std::sin(0.01f * static_cast<float>(n & 4095));
        float right = -left;
        chain->process({&left, &right, 1});
        benchmark::DoNotOptimize(left);
        benchmark::DoNotOptimize(right);
        ++n;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EffectsChainFrame)
    ->ArgName("stages")
    ->Arg(31) // everything on: the figure the team's goal is about
    ->Arg(1)  // amplifier
    ->Arg(2)  // cabinet
    ->Arg(4)  // delay
    ->Arg(8)  // chorus
    ->Arg(16) // reverb
    ->Arg(0); // everything off

// ns per stereo frame when the chain runs stretches of 256 frames, as the
// render passes them; same signal and arguments as BM_EffectsChainFrame.
void BM_EffectsChainStretch(benchmark::State& state)
{
    constexpr int kStretch = 256;
    const int stages = static_cast<int>(state.range(0));
    auto chain = std::make_unique<MEffectsChain>();
    chain->prepare(MStageSetup{kRate});
    chain->setParameters(effectSettings(stages & 1, stages & 2, stages & 4, stages & 8, stages & 16));
    float left[kStretch];
    float right[kStretch];
    int n = 0;
    for (auto _ : state) {
        for (int i = 0; i < kStretch; ++i, ++n) {
            left[i] = 0.3f * std::sin(0.01f * static_cast<float>(n & 4095));
            right[i] = -left[i];
        }
        chain->process({left, right, kStretch});
        benchmark::DoNotOptimize(left);
        benchmark::DoNotOptimize(right);
    }
    state.SetItemsProcessed(state.iterations() * kStretch);
}
BENCHMARK(BM_EffectsChainStretch)->ArgName("stages")->Arg(31)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(16)->Arg(0);

// A parameter update picked up on every frame (knob being turned): the
// cost of the hand-over and of re-applying every stage's parameters.
void BM_EffectsChainFrameWithParameterUpdate(benchmark::State& state)
{
    auto chain = std::make_unique<MEffectsChain>();
    chain->prepare(MStageSetup{kRate});
    MInstrumentSettings s = effectSettings(true, true, true, true, true);
    int n = 0;
    for (auto _ : state) {
        s.ampDrive = (n & 1) ? 0.8f : 0.9f;
        chain->setParameters(s);
        float left = 0.3f * std::sin(0.01f * static_cast<float>(n & 4095));
        float right = -left;
        chain->process({&left, &right, 1});
        benchmark::DoNotOptimize(left);
        ++n;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EffectsChainFrameWithParameterUpdate);

} // namespace
