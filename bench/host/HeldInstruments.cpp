/*
 * Writes the two instruments the host benchmarks keep outside the instrument folder: the demo
 * through host::writeDemoInstrument, and a large one built by generating one stereo WAV sine tone
 * per key in a scratch folder and handing them all to the instrument writer as --zone arguments.
 * Only the .tak files remain afterwards, since the scratch tones are deleted.
 */
#include "HostBench.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace kovwin::hostbench {

namespace {

// The large instrument: one zone per key over four octaves, each an eight
// second stereo tone, embedded (about 55 MB), read whole at load.
constexpr int kLargeLowKey = 36;
constexpr int kLargeZones = 48;
constexpr double kLargeToneSeconds = 8.0;
constexpr double kToneRate = 44100.0;

// Writes 8 s at 44100 Hz (352800 frames) of 16-bit stereo, the same sine on both channels at half
// scale, pitched at the key's MIDI frequency: key 69 gives 440 Hz, about 0.00998 cycles per frame.
bool writeTone(const juce::File& file, int key)
{
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream>(file);
    if (!stream->openedOk())
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(stream.get(), kToneRate, 2, 16, {}, 0));
    if (writer == nullptr)
        return false;
    // From here the writer owns the stream; on an earlier failure the unique_ptr still deletes it.
    stream.release();
    const int frames = static_cast<int>(kLargeToneSeconds * kToneRate);
    juce::AudioBuffer<float> tone(2, frames);
    const double cyclesPerFrame = juce::MidiMessage::getMidiNoteInHertz(key) / kToneRate;
    for (int frame = 0; frame < frames; ++frame) {
        const auto value = static_cast<float>(0.5 * std::sin(juce::MathConstants<double>::twoPi * cyclesPerFrame * frame));
        tone.setSample(0, frame, value);
        tone.setSample(1, frame, value);
    }
    return writer->writeFromAudioSampleBuffer(tone, 0, frames);
}

bool writeLargeInstrument(const juce::File& destination, const juce::File& scratch)
{
    scratch.createDirectory();
    juce::StringArray arguments { "--out", destination.getFullPathName(), "--name", "Large Tones", "--author",
                                  "Bench", "--embedded" };
    bool written = true;
    // Keys 36 to 83, one zone each; each argument reads path:key:key:key. The loop stops at the
    // first tone that fails, and the writer then does not run.
    for (int zone = 0; zone < kLargeZones && written; ++zone) {
        const int key = kLargeLowKey + zone;
        const juce::File tone = scratch.getChildFile("tone-" + juce::String(key) + ".wav");
        written = writeTone(tone, key);
        arguments.add("--zone");
        arguments.add(tone.getFullPathName() + ":" + juce::String(key) + ":" + juce::String(key) + ":"
                      + juce::String(key));
    }
    written = written && host::runInstrumentWriter(arguments, destination);
    // Removed whether or not the writer succeeded.
    scratch.deleteRecursively();
    return written;
}

} // namespace

// The session paths are set even when writing fails; InstrumentInFolder checks that the files
// exist before placing them.
void writeHeldInstruments(Session& s)
{
    s.heldDemo = s.sandbox.root().getChildFile("Demo.tak");
    host::writeDemoInstrument(s.heldDemo);
    s.heldLarge = s.sandbox.root().getChildFile("Large.tak");
    writeLargeInstrument(s.heldLarge, s.sandbox.root().getChildFile("large-tones"));
}

} // namespace kovwin::hostbench
