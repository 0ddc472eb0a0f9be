#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

struct MInstrumentSettings;

// The effects chain's parameters as derived from one reading of the settings
// block: what a writer thread hands to the audio thread in one piece. Plain
// data. Values are already limited to what the stages can run safely.
struct MEffectsParameters {
    bool ampOn = false;
    bool cabinetOn = false;
    bool delayOn = false;
    bool chorusOn = false;
    bool reverbOn = false;

    float ampDrive = 0.0f;
    float ampGain = 0.0f;
    float ampMix = 0.0f;

    float delayTimeLeft = 0.0f; // seconds; above 8 the line keeps its length
    float delayTimeRight = 0.0f;
    float delayFeedback = 0.0f;
    float delayMix = 0.0f;

    float chorusRate = 0.0f; // Hz of the left sweep; the right runs 1.2 times faster
    float chorusDepth = 0.0f;
    float chorusMix = 0.0f;

    juce::Reverb::Parameters reverb;
};

// Reads the effect fields of the settings block. Values from instrument files
// and host state are hostile: a field that is not finite takes its default,
// and every level, drive, feedback and chorus field is limited to its
// documented range (an amplifier drive above 1 makes the op-amp stage
// unstable; unbounded feedback, mixes or chorus sweeps overflow or never end).
MEffectsParameters deriveEffectsParameters(const MInstrumentSettings& s, float bpm, int beatsPerBar);

// The time of one delay line: a DelaySync note length divides one bar of
// beatsPerBar beats by kDelayDivisions; DelaySync::useTime, any other item,
// or a tempo that is not above 0 uses the free time.
float delayLineTime(int syncItem, float freeTime, float bpm, int beatsPerBar);
