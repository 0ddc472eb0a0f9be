#pragma once

#include <cstdint>
#include <vector>

namespace kovwin::writer {

// Sample data as the writer holds it: interleaved frames in -1..1.
struct SampleData {
    std::int32_t sampleRate = 44100;
    std::int32_t channels = 1;
    std::vector<float> values; // frames × channels

    std::int64_t frames() const { return channels > 0 ? static_cast<std::int64_t>(values.size()) / channels : 0; }
};

// A tone whose loop of loopFrames frames holds a whole number of periods, so
// that it can sustain seamlessly; frequency is rounded to the nearest such
// frequency (actualFrequency tells which).
struct ToneSpec {
    double frequency = 440.0;
    std::int64_t frames = 44100;
    std::int64_t loopFrames = 4410;
    std::int32_t sampleRate = 44100;
    std::int32_t channels = 1;
    float amplitude = 0.5f;
    // Relative levels of the 2nd and 3rd harmonics, for a warmer demo sound.
    float second = 0.0f;
    float third = 0.0f;
};

struct Tone {
    SampleData data;
    double actualFrequency = 0.0;
    std::int64_t loopStart = 0; // the loop ends at the tone's last frame
    std::int64_t loopEnd = 0;
};

Tone makeTone(const ToneSpec& spec);

// A deterministic ramp of distinct values (frame i, channel c), used where a
// test must tell every frame apart.
SampleData makeRamp(std::int64_t frames, std::int32_t channels, std::int32_t sampleRate = 44100);

// Equal-tempered frequency of a MIDI note (A4 = 69 = 440 Hz).
double noteFrequency(int note);

} // namespace kovwin::writer
