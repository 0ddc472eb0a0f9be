#include "tools/instrument-writer/DemoInstrument.h"

#include "plugin/PluginIdentity.h"

#include <cmath>
#include <string>

namespace kovwin::writer {

namespace {
// One zone per octave keeps the file small (about 0.5 MB) while no note is
// transposed by more than half an octave.
constexpr int kFirstRoot = 24;
constexpr int kLastRoot = 108;
constexpr int kRootStep = 12;
constexpr std::int64_t kToneFrames = 44100;
constexpr std::int64_t kLoopFrames = 11025;
} // namespace

InstrumentSpec makeDemoInstrument()
{
    InstrumentSpec spec;
    spec.embedded = true;
    spec.name = "Demo Tones";
    spec.author = identity::vendorName;
    spec.info = "Generated tones for a first test of the plug-in.";
    SampleFormat format;
    format.sixteenBit = true;
    format.streaming = false;
    spec.settings = defaultInstrumentSettings(format);

    GroupSpec group;
    group.name = "Tones";
    group.settings = defaultGroupSettings(true);
    for (int root = kFirstRoot; root <= kLastRoot; root += kRootStep) {
        ToneSpec toneSpec;
        toneSpec.frequency = noteFrequency(root);
        toneSpec.frames = kToneFrames;
        toneSpec.loopFrames = kLoopFrames;
        toneSpec.amplitude = 0.4f;
        toneSpec.second = 0.35f;
        toneSpec.third = 0.15f;
        const Tone tone = makeTone(toneSpec);

        ZoneSpec zone;
        zone.samplePath = "tone-" + std::to_string(root) + ".raw";
        MZoneSettings& z = zone.settings;
        z.rootKey = root;
        z.keyLow = root == kFirstRoot ? 0 : root - kRootStep / 2;
        z.keyHigh = root == kLastRoot ? 127 : root + kRootStep / 2 - 1;
        z.loopMode = codeOf(LoopMode::loop);
        z.loopStart = static_cast<std::uint64_t>(tone.loopStart);
        z.loopEnd = static_cast<std::uint64_t>(tone.loopEnd);
        z.attack = 5.0f;
        z.decay = 600.0f;
        z.sustain = -8.0f;
        z.release = 350.0f;
        // The loop holds whole periods, so the tone is slightly off the note:
        // the fine tune brings it back.
        z.fineTune = static_cast<float>(1200.0 * std::log2(toneSpec.frequency / tone.actualFrequency));
        spec.samples[zone.samplePath] = tone.data;
        group.zones.push_back(zone);
    }
    spec.groups.push_back(std::move(group));
    return spec;
}

} // namespace kovwin::writer
