#include "tools/instrument-writer/Tones.h"

#include <algorithm>
#include <cmath>

namespace kovwin::writer {

double noteFrequency(int note)
{
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

Tone makeTone(const ToneSpec& spec)
{
    Tone tone;
    const std::int64_t loopFrames = std::clamp<std::int64_t>(spec.loopFrames, 1, std::max<std::int64_t>(spec.frames, 1));
    const double periods = std::max(1.0, std::round(spec.frequency * static_cast<double>(loopFrames) / spec.sampleRate));
    tone.actualFrequency = periods * spec.sampleRate / static_cast<double>(loopFrames);
    // A voice jumps back when it reaches loopEnd, and the tone's last frame
    // is frames - 1, the end a loaded zone keeps; with whole periods in the
    // loop the frame at loopEnd equals the frame at loopStart.
    tone.loopEnd = std::max<std::int64_t>(spec.frames - 1, 1);
    tone.loopStart = std::max<std::int64_t>(tone.loopEnd - loopFrames, 0);

    tone.data.sampleRate = spec.sampleRate;
    tone.data.channels = spec.channels;
    tone.data.values.resize(static_cast<std::size_t>(spec.frames * spec.channels));
    const double twoPi = 2.0 * 3.14159265358979323846;
    const double norm = 1.0 + spec.second + spec.third;
    for (std::int64_t i = 0; i < spec.frames; ++i) {
        const double phase = twoPi * tone.actualFrequency * static_cast<double>(i) / spec.sampleRate;
        const double value = (std::sin(phase) + spec.second * std::sin(2 * phase) + spec.third * std::sin(3 * phase)) / norm;
        for (int c = 0; c < spec.channels; ++c)
            tone.data.values[static_cast<std::size_t>(i * spec.channels + c)] = static_cast<float>(spec.amplitude * value);
    }
    return tone;
}

SampleData makeRamp(std::int64_t frames, std::int32_t channels, std::int32_t sampleRate)
{
    SampleData data;
    data.sampleRate = sampleRate;
    data.channels = channels;
    data.values.resize(static_cast<std::size_t>(frames * channels));
    // Steps of 1/4096 stay exact in int16 (8 units) and in float; the ramp
    // wraps before it reaches full scale.
    for (std::int64_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) {
            const std::int64_t step = (i * 2 + c) % 7000 - 3500;
            data.values[static_cast<std::size_t>(i * channels + c)] = static_cast<float>(step) / 4096.0f;
        }
    return data;
}

} // namespace kovwin::writer
