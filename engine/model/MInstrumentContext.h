#pragma once

#include <cmath>
#include <cstdint>

#include "engine/settings/MInstrumentSettings.h"

// The pitch modulation every voice applies at one output sample: the bend
// ratio in use, whether it is still gliding toward its target, and the LFO's
// output.
struct MPitchModulation {
    float bendRatio = 1.0f;
    bool bending = false;
    float lfoValue = 0.0f;
};

// What an instrument's zones and voices read of it. The engine owns one and
// is its only writer; zones and voices hold a const pointer and never write
// engine state.
//
// Threads: the engine writes the sample rate only while no render runs (the
// host's prepare), and the last note and the modulation on the audio thread,
// between the voices' turns. The settings are the engine's live block (see
// MInstrument::settings for who writes it).
struct MInstrumentContext {
    static constexpr float kDefaultSampleRate = 44100.0f;
    // Glide origin of a new engine's first note.
    static constexpr std::int32_t kDefaultLastNote = 60;

    explicit MInstrumentContext(const MInstrumentSettings& instrumentSettings) : settings(instrumentSettings) {}
    MInstrumentContext(const MInstrumentContext&) = delete;
    MInstrumentContext& operator=(const MInstrumentContext&) = delete;

    // The host's rate, or 44,100 Hz when it is not a usable rate.
    float usableSampleRate() const
    {
        return sampleRate > 0.0f && std::isfinite(sampleRate) ? sampleRate : kDefaultSampleRate;
    }

    const MInstrumentSettings& settings;
    float sampleRate = kDefaultSampleRate;
    // Note number of the last started zone: the origin of a glide.
    std::int32_t lastNote = kDefaultLastNote;
    // The values at the sample the dispatch is at: what a note start and a
    // voice's sample-by-sample render read.
    MPitchModulation modulation;
};
