#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/dsp/MBiquad.h"
#include "engine/dsp/MLFO.h"
#include "engine/dsp/Tables.h"

// The per-sample conversions against the library power functions they
// replace, and the per-sample cost of the LFO and one filter section.

namespace {

void semitonesThroughTheTable(benchmark::State& state)
{
    buildLookupTables();
    float semitones = -23.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(semitonesToRatio(semitones));
        semitones = semitones > 23.0f ? -23.0f : semitones + 0.013f;
    }
}
BENCHMARK(semitonesThroughTheTable);

void semitonesThroughPow(benchmark::State& state)
{
    float semitones = -23.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::pow(2.0f, semitones / 12.0f));
        semitones = semitones > 23.0f ? -23.0f : semitones + 0.013f;
    }
}
BENCHMARK(semitonesThroughPow);

void decibelsThroughTheTable(benchmark::State& state)
{
    buildLookupTables();
    float dB = -59.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(dbToGain(dB));
        dB = dB > -1.0f ? -59.0f : dB + 0.017f;
    }
}
BENCHMARK(decibelsThroughTheTable);

void lfoTick(benchmark::State& state)
{
    MLFO lfo;
    lfo.setWaveform(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(lfo.tick());
}
BENCHMARK(lfoTick);

void biquadSample(benchmark::State& state)
{
    MBiquad section;
    section.design(MBiquad::lowPass, 2000.0, 44100.0, 1.0, 0.0);
    // A rising ramp with a DC part keeps the state far from denormals.
    float x = 0.1f;
    for (auto _ : state) {
        x = x > 0.9f ? 0.1f : x + 0.01f;
        float y = x;
        section.process({&y, 1});
        benchmark::DoNotOptimize(y);
    }
}
BENCHMARK(biquadSample);

} // namespace
