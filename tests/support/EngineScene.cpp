/*
 * Builds small engine scenes for tests. One generated, looped stereo WAV is written once into a
 * temporary folder and shared by every zone. Zones are placed over that sample from a TestZone.
 * Helpers queue and dispatch MIDI, list the sounding voices and render one block into buffers the
 * caller owns.
 */
#include "support/EngineScene.h"

#include "engine/model/MZone.h"
#include "support/TempDirectory.h"
#include "support/WavWriter.h"

#include <cmath>

namespace kovwin::test {

namespace {

constexpr int kSampleFrames = 4000;
constexpr int kLoopStart = 1000;

// One stereo sample shared by every test zone: a few partials, so that
// filters, pitch and interpolation all change the output, with a loop over
// its second part. Memory-mode zones read it whole when they open.
const std::string& testSamplePath()
{
    // Both statics live until the program ends, so the file stays on disk for every zone opened
    // later; the lambda runs only on the first call.
    static TempDirectory folder;
    static const std::string path = [] {
        WavContent spec;
        spec.format.channels = 2;
        for (int f = 0; f < kSampleFrames; ++f) {
            // Frames are spaced as at 44100 Hz. With partials at 220 and 3100 Hz the value peaks
            // near 0.7, so the scaled samples stay inside the 16-bit range.
            const double t = f / 44100.0;
            const double value = 0.5 * std::sin(2 * M_PI * 220 * t) + 0.2 * std::sin(2 * M_PI * 3100 * t);
            spec.samples.push_back(static_cast<std::int32_t>(value * 20000));
            // The right channel is the left one inverted and at a lower level, so a test can tell
            // the two channels apart.
            spec.samples.push_back(static_cast<std::int32_t>(value * -12000));
        }
        spec.withSampleChunk = true;
        spec.unityNote = 60;
        // The loop runs from frame 1000 to the last frame, 3999.
        spec.loops.push_back({kLoopStart, kSampleFrames - 1});
        const std::string file = folder.file("tone.wav");
        writeBytes(file, wavBytes(spec));
        return file;
    }();
    return path;
}

} // namespace

MZone* addTestZone(MInstrument& engine, MGroup& group, const TestZone& spec)
{
    auto* zone = new MZone(engine.zoneContext(), testSamplePath(), nullptr, 0);
    MZoneSettings& s = zone->settings;
    s.keyLow = spec.keyLow;
    s.keyHigh = spec.keyHigh;
    s.velocityLow = spec.velocityLow;
    s.velocityHigh = spec.velocityHigh;
    s.chokeGroup = spec.chokeGroup;
    s.loopMode = spec.loopMode;
    s.rootKey = spec.rootKey;
    s.release = spec.release;
    // Runs only after the key, velocity, loop, root and release settings have been written.
    zone->fitToSample();
    group.addZone(zone);
    return zone;
}

void prepareEngine(MInstrument& engine, int polyphony)
{
    engine.settings().diskStreaming = 0;
    engine.settings().polyphony = polyphony;
    engine.createVoices();
}

void sendMidi(MInstrument& engine, int status, int data1, int data2, int offset)
{
    // Splits the status byte into message type and channel: 0x93 becomes type 0x90 on channel 3.
    engine.enqueueMidi(status & 0xF0, status & 0x0F, data1, data2, offset);
}

void dispatchQueued(MInstrument& engine)
{
    engine.dispatchMidi(0, true);
}

std::vector<MVoice*> activeVoices(MInstrument& engine)
{
    std::vector<MVoice*> result;
    for (MVoice* voice : engine.voiceSlots())
        if (voice->isActive())
            result.push_back(voice);
    return result;
}

std::vector<std::vector<float>> renderBlock(MInstrument& engine, int channels, int frames)
{
    std::vector<std::vector<float>> buffers(static_cast<std::size_t>(channels),
                                            std::vector<float>(static_cast<std::size_t>(frames), 7.0f));
    std::vector<float*> pointers;
    for (auto& buffer : buffers)
        pointers.push_back(buffer.data());
    engine.render(pointers.data(), channels, frames);
    return buffers;
}

} // namespace kovwin::test
