// Voices per core through the engine's own API, in the cases compared with
// the peer sample player (tools/peer-voices/compare-voices.sh): the peer's
// looped 16-bit sine (KOVWIN_PEER_WAV, mono, and KOVWIN_PEER_WAV_STEREO, the
// same data in both channels) at 48 kHz in 512-frame blocks, held notes
// spread over keys and channels as the peer's harness spreads them, the
// default four-point interpolation, effects off.
#include "engine/instrument/MInstrument.h"
#include "engine/model/MGroup.h"
#include "engine/model/MZone.h"
#include "support/EngineScene.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace kovwin::test;

namespace {

constexpr int kBlockFrames = 512;
constexpr float kHostRate = 48000.0f;
// The sine's layout as the peer's writer makes it: root key, loop frames.
constexpr int kRootKey = 69;
constexpr std::uint64_t kLoopStart = 1200;
constexpr std::uint64_t kLoopEnd = 49200;
// Gliding voices: one per instance (a mono-mode instance plays one note).
constexpr int kGlideInstances = 32;

enum class Motion { steady, vibrato, bend, glide };

// The key of the n-th note per channel: 64, 63, 65, 62, 66, ...
int spreadKey(int n)
{
    return n % 2 == 0 ? 64 + n / 2 : 63 - n / 2;
}

const char* samplePath(bool stereo)
{
    return std::getenv(stereo ? "KOVWIN_PEER_WAV_STEREO" : "KOVWIN_PEER_WAV");
}

std::unique_ptr<MInstrument> makeEngine(const std::string& wav, int polyphony, bool monoMode)
{
    auto engine = std::make_unique<MInstrument>();
    prepareEngine(*engine, polyphony);
    engine->setSampleRate(kHostRate);
    MGroup& group = *engine->groupAt(0);
    auto* zone = new MZone(engine->zoneContext(), wav, nullptr, 0);
    MZoneSettings& s = zone->settings;
    s.keyLow = 0;
    s.keyHigh = 127;
    s.velocityLow = 0;
    s.velocityHigh = 127;
    s.rootKey = kRootKey;
    s.loopMode = codeOf(LoopMode::loop);
    s.end = ~std::uint64_t{0};
    s.loopStart = kLoopStart;
    s.loopEnd = kLoopEnd;
    zone->fitToSample();
    group.addZone(zone);
    if (monoMode) {
        engine->settings().voiceMode = codeOf(VoiceMode::legato);
        engine->settings().glideTime = 500.0f;
    }
    engine->deriveSettings();
    return engine;
}

void reportVoices(benchmark::State& state, double voices)
{
    const double voiceSamples = voices * kBlockFrames;
    state.counters["voices_per_core_48k"] =
        benchmark::Counter(voiceSamples / kHostRate, benchmark::Counter::kIsIterationInvariantRate);
}

int soundingVoices(MInstrument& engine)
{
    return static_cast<int>(activeVoices(engine).size());
}

void polyphonicVoices(benchmark::State& state, bool stereo, Motion motion)
{
    const char* wav = samplePath(stereo);
    if (wav == nullptr) {
        state.SkipWithError("KOVWIN_PEER_WAV / KOVWIN_PEER_WAV_STEREO not set");
        return;
    }
    const int voices = static_cast<int>(state.range(0));
    auto engine = makeEngine(wav, voices, false);
    for (int v = 0; v < voices; ++v)
        sendMidi(*engine, 0x90 | (v % 16), spreadKey(v / 16), 127, 0);
    if (motion == Motion::vibrato)
        sendMidi(*engine, 0xB0, 1, 64, 0);
    renderBlock(*engine, 2, kBlockFrames);
    std::vector<float> left(kBlockFrames), right(kBlockFrames);
    float* channels[2] = {left.data(), right.data()};
    bool up = false;
    for (auto _ : state) {
        if (motion == Motion::bend) {
            up = !up;
            engine->setPitchBend(up ? 0.5f : -0.5f);
        }
        engine->render(channels, 2, kBlockFrames);
        benchmark::DoNotOptimize(left.data());
    }
    if (soundingVoices(*engine) != voices)
        state.SkipWithError("not every voice kept sounding");
    reportVoices(state, voices);
}

// Mono-mode instances, each gliding one voice of the mono sample.
void glidingVoices(benchmark::State& state)
{
    const char* wav = samplePath(false);
    if (wav == nullptr) {
        state.SkipWithError("KOVWIN_PEER_WAV not set");
        return;
    }
    std::vector<std::unique_ptr<MInstrument>> engines;
    for (int i = 0; i < kGlideInstances; ++i) {
        engines.push_back(makeEngine(wav, 1, true));
        sendMidi(*engines.back(), 0x90, spreadKey(i), 127, 0);
        renderBlock(*engines.back(), 2, kBlockFrames);
    }
    std::vector<float> left(kBlockFrames), right(kBlockFrames);
    float* channels[2] = {left.data(), right.data()};
    int block = 0;
    for (auto _ : state) {
        // Legato: every block a note retargets the voice, which glides on
        // between two pitches above the first note and never lands.
        ++block;
        for (std::size_t i = 0; i < engines.size(); ++i) {
            sendMidi(*engines[i], 0x90, spreadKey(static_cast<int>(i)) + (block % 2 == 0 ? 3 : 7), 127, 0);
            engines[i]->render(channels, 2, kBlockFrames);
        }
        benchmark::DoNotOptimize(left.data());
    }
    for (auto& engine : engines)
        if (soundingVoices(*engine) != 1 || engine->voiceSlots().front()->glideRatio() == 1.0f)
            state.SkipWithError("a voice stopped or its glide landed");
    reportVoices(state, kGlideInstances);
}

void BM_PeerMonoSteady(benchmark::State& state) { polyphonicVoices(state, false, Motion::steady); }
void BM_PeerStereoSteady(benchmark::State& state) { polyphonicVoices(state, true, Motion::steady); }
void BM_PeerMonoVibrato(benchmark::State& state) { polyphonicVoices(state, false, Motion::vibrato); }
void BM_PeerStereoVibrato(benchmark::State& state) { polyphonicVoices(state, true, Motion::vibrato); }
void BM_PeerMonoBend(benchmark::State& state) { polyphonicVoices(state, false, Motion::bend); }
void BM_PeerStereoBend(benchmark::State& state) { polyphonicVoices(state, true, Motion::bend); }
void BM_PeerMonoGlide(benchmark::State& state) { glidingVoices(state); }

BENCHMARK(BM_PeerMonoSteady)->Arg(256)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PeerStereoSteady)->Arg(256)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PeerMonoVibrato)->Arg(256)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PeerStereoVibrato)->Arg(256)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PeerMonoBend)->Arg(256)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PeerStereoBend)->Arg(256)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PeerMonoGlide)->Unit(benchmark::kMicrosecond);

} // namespace
