// 256 streaming voices rendered in 64-frame blocks at 48 kHz, paced like a
// real audio thread, while the shared streaming thread refills them from
// WAV files in the page cache. Counts the buffer switches that found their
// buffer not yet refilled (the goal is none).
#include "engine/voice/MDSVoice.h"
#include "engine/instrument/MInstrument.h"
#include "engine/streaming/StreamFillHook.h"
#include "support/InstrumentFixtures.h"
#include "tools/instrument-writer/WavFile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace kovwin;

namespace {

constexpr int kVoices = 256;
constexpr int kBlockFrames = 64;
constexpr float kSampleRate = 48000.0f;
constexpr int kZones = 8;
constexpr std::int64_t kZoneFrames = 44100 * 10;
constexpr double kSecondsRendered = 3.0;

void BM_StreamingVoicesLateRefills(benchmark::State& state)
{
    const auto bufferFrames = static_cast<std::int32_t>(state.range(0));
    test::ScratchFolder folder("bench-stream");
    writer::SampleFormat format;
    format.streaming = true;
    format.polyphony = kVoices;
    format.preloadFrames = bufferFrames;
    writer::InstrumentSpec spec = test::rampInstrument(folder, false, 1, kZones, kZoneFrames, 2, format);
    MInstrument instrument;
    if (!instrument.loadFromFile(test::writeInstrumentFile(folder, "stream.tak", spec))) {
        state.SkipWithError("load failed");
        return;
    }
    instrument.setSampleRate(kSampleRate);
    const auto& zones = instrument.groupAt(0)->zones;

    std::int64_t late = 0, switches = 0;
    for (auto _ : state) {
        for (int v = 0; v < kVoices; ++v)
            instrument.voiceSlots()[v]->startNote(zones[v % kZones].get(), static_cast<std::uint8_t>(36 + v % kZones), 100, 0);
        const auto blockTime = std::chrono::duration<double>(kBlockFrames / kSampleRate);
        auto deadline = std::chrono::steady_clock::now();
        const int blocks = static_cast<int>(kSecondsRendered * kSampleRate / kBlockFrames);
        for (int b = 0; b < blocks; ++b) {
            for (MVoice* voice : instrument.voiceSlots())
                for (int i = 0; i < kBlockFrames; ++i) {
                    float left, right;
                    voice->renderSample(left, right);
                }
            deadline += std::chrono::duration_cast<std::chrono::steady_clock::duration>(blockTime);
            std::this_thread::sleep_until(deadline);
        }
        for (MDSVoice* voice : instrument.streamingVoices()) {
            late += voice->lateBufferSwitches();
            voice->stop();
        }
        switches += static_cast<std::int64_t>(kVoices * kSecondsRendered * kSampleRate / bufferFrames);
    }
    state.counters["late_switches"] = static_cast<double>(late);
    state.counters["switches_approx"] = static_cast<double>(switches);
}
BENCHMARK(BM_StreamingVoicesLateRefills)->Arg(4096)->Arg(44100)->Iterations(1)->Unit(benchmark::kMillisecond);

std::atomic<int> fillDelayMs { 0 };

void slowFill(const void*)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(fillDelayMs.load()));
}

// A slow disk (every stream fill's read held for the argument in ms) while
// the audio thread starts a note every 512-frame block at real-time pace:
// the render time must stay far below the block's 10.7 ms whatever the disk
// does, since nothing on the audio thread waits for a read.
void BM_NoteStartsWithASlowDisk(benchmark::State& state)
{
    constexpr int kBlock = 512;
    test::ScratchFolder folder("bench-slow-disk");
    writer::SampleFormat format;
    format.streaming = true;
    // Few voices, so that a new note often lands on a voice the streaming
    // thread is serving.
    format.polyphony = 4;
    format.preloadFrames = 2048;
    writer::InstrumentSpec spec = test::rampInstrument(folder, false, 1, kZones, 44100, 2, format);
    MInstrument instrument;
    if (!instrument.loadFromFile(test::writeInstrumentFile(folder, "slow.tak", spec))) {
        state.SkipWithError("load failed");
        return;
    }
    instrument.setSampleRate(kSampleRate);
    fillDelayMs = static_cast<int>(state.range(0));
    setStreamFillHookForTesting(&slowFill);

    std::vector<float> left(kBlock), right(kBlock);
    float* channels[2] = { left.data(), right.data() };
    const auto blockTime = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(kBlock / kSampleRate));
    double longest = 0.0, total = 0.0;
    int blocks = 0;
    for (auto _ : state) {
        auto deadline = std::chrono::steady_clock::now();
        for (int b = 0; b < 100; ++b, ++blocks) {
            instrument.enqueueMidi(0x90, 0, 36 + b % 48, 100, 0);
            const auto start = std::chrono::steady_clock::now();
            instrument.render(channels, 2, kBlock);
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            longest = std::max(longest, ms);
            total += ms;
            deadline += blockTime;
            std::this_thread::sleep_until(deadline);
        }
    }
    setStreamFillHookForTesting(nullptr);
    state.counters["longest_render_ms"] = longest;
    state.counters["mean_render_ms"] = total / std::max(blocks, 1);
}
BENCHMARK(BM_NoteStartsWithASlowDisk)->Arg(5)->Arg(50)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
