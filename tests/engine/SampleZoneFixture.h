#pragma once

#include "engine/instrument/MInstrument.h"
#include "engine/model/MZone.h"
#include "support/TempDirectory.h"
#include "support/WavWriter.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// What zones and voices read of their engine, without an engine around them:
// tests write the rate, the last note and the modulation that an engine's
// render would. It starts with a new engine's settings.
class TestInstrumentContext {
public:
    TestInstrumentContext() : block(MInstrument().settings()) {}

    MInstrumentSettings& settings() { return block; }
    const MInstrumentContext* zoneContext() const { return &context; }
    float& sampleRate() { return context.sampleRate; }
    std::int32_t& lastNote() { return context.lastNote; }
    MPitchModulation& modulation() { return context.modulation; }

private:
    MInstrumentSettings block;
    MInstrumentContext context{block};
};

// Zone settings and a folder of generated WAV files from which tests make
// zones and play them through voices.
class SampleZoneFixture {
public:
    // Frame f of a "ramp" holds f (left) and -f (right), wrapped into the
    // 16-bit range, so every frame read can be told apart.
    static std::int32_t rampValue(std::int64_t frame) { return static_cast<std::int32_t>(frame % 30000); }

    // Engine in memory mode (streaming off) unless a test turns it on.
    SampleZoneFixture()
    {
        instrument.settings().diskStreaming = 0;
        instrument.settings().sixteenBitSamples = 1;
    }

    std::string writeWav(const kovwin::test::WavContent& wav)
    {
        const std::string path = folder.file("zone" + std::to_string(files++) + ".wav");
        kovwin::test::writeBytes(path, kovwin::test::wavBytes(wav));
        return path;
    }

    std::string writeRamp(std::int64_t frames, int channels, std::uint32_t rate = 44100)
    {
        kovwin::test::WavContent wav;
        wav.format.channels = static_cast<std::uint16_t>(channels);
        wav.format.sampleRate = rate;
        for (std::int64_t f = 0; f < frames; ++f) {
            wav.samples.push_back(rampValue(f));
            if (channels == 2)
                wav.samples.push_back(-rampValue(f));
        }
        return writeWav(wav);
    }

    // A zone on a ramp with the settings written over it and fitted, as the
    // instrument reader does.
    std::unique_ptr<MZone> rampZone(std::int64_t frames, int channels, const std::function<void(MZoneSettings&)>& edit = {})
    {
        auto zone = std::make_unique<MZone>(instrument.zoneContext(), writeRamp(frames, channels), nullptr, 0);
        if (edit)
            edit(zone->settings);
        zone->fitToSample();
        zone->updateCoefficients();
        return zone;
    }

    TestInstrumentContext instrument;
    kovwin::test::TempDirectory folder;
    int files = 0;
};
