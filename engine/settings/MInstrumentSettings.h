#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "engine/settings/SettingsCode.h"

// The codes of the instrument settings fields. Values outside an
// enumeration can arrive from files and saved states; each user says how it
// treats them.

// MInstrumentSettings::interpolation; other values read silence.
enum class InterpolationType : std::int32_t {
    linear = 0,
    hermite = 1,  // four-point, third-order (Catmull-Rom)
    optimal = 2,  // four-point, third-order, designed for twice-oversampled data
};

// MInstrumentSettings::velocityCurve; other values select the slow curve.
enum class VelocityCurve : std::int32_t {
    fast = 0,
    slow = 1,  // quarter circle
    linear = 2,
};

// MInstrumentSettings::voiceMode; other values allocate voices as polyphonic
// and glide as the other two.
enum class VoiceMode : std::int32_t {
    polyphonic = 0,
    monophonic = 1,
    legato = 2,
};

// MInstrumentSettings::lfoWaveform; other values keep the previous waveform.
enum class LfoWaveform : std::int32_t {
    triangle = 0,
    sine = 1,
    saw = 2,
    square = 3,
    exponential = 4,
};

// MInstrumentSettings::lfoTarget; other values modulate nothing.
enum class LfoTarget : std::int32_t {
    none = 0,
    pitch = 1,       // +-1 semitone at depth 1
    expression = 2,  // output gain
    pan = 3,
};

// MInstrumentSettings::lfoSource: what sets the LFO depth; other values nothing.
enum class LfoSource : std::int32_t {
    none = 0,
    modWheel = 1,
    polyAftertouch = 2,
    velocity = 3,  // through the velocity curve
};

// MInstrumentSettings::filterType; 0 or less is none. The value minus 1 is
// the section's design type (MBiquad::Type).
enum class FilterType : std::int32_t {
    none = 0,
    lowPass = 1,
    highPass = 2,
};

// MInstrumentSettings::delaySyncLeft and delaySyncRight: the free delay time,
// or a note length that divides one bar. Other values use the free time.
enum class DelaySync : std::int32_t {
    useTime = 0,
    whole = 1,
    half = 2,
    quarter = 3,
    eighth = 4,
    sixteenth = 5,
    thirtySecond = 6,
    sixtyFourth = 7,
    halfTriplet = 8,
    quarterTriplet = 9,
    eighthTriplet = 10,
    sixteenthTriplet = 11,
    thirtySecondTriplet = 12,
    sixtyFourthTriplet = 13,
};

// The instrument's settings block: 148 little-endian 32-bit fields, the same
// bytes in the instrument file, the live engine and the saved host state, so
// a record is read and written with one block copy. Plain data only; the
// engine (MInstrument) owns the live copy and derives its runtime values
// from it in MInstrument::applySettings.
//
// The first eight fields are four pairs: the value in use and the value
// stored with the instrument. A load copies the stored values over the
// active ones; they take effect only through a load (the voice pool is
// rebuilt from them).
struct MInstrumentSettings {
    std::int32_t preloadFrames;          // frames kept in memory per zone when streaming; also each stream buffer's length
    std::int32_t storedPreloadFrames;
    std::int32_t sixteenBitSamples;      // flag: sample data held as int16 (else float32)
    std::int32_t storedSixteenBitSamples;
    std::int32_t diskStreaming;          // flag: zones keep only their preload, voices stream the rest
    std::int32_t storedDiskStreaming;
    std::int32_t polyphony;              // voices in the pool
    std::int32_t storedPolyphony;
    std::int32_t interpolation;          // InterpolationType
    std::int32_t velocityCurve;          // VelocityCurve
    std::int32_t voiceMode;              // VoiceMode
    float glideTime;                     // ms
    float volume;                        // master volume, dB
    float pan;                           // master balance -1 .. +1
    std::int32_t lfoWaveform;            // LfoWaveform
    std::int32_t lfoTarget;              // LfoTarget
    std::int32_t lfoSource;              // LfoSource
    float lfoRate;                       // Hz
    float lfoDepth;                      // 0 .. 1
    float reverbSend;                    // controller 91; shown only
    std::int32_t velocityFloorDb;
    std::int32_t velocityCeilingDb;
    std::uint8_t reservedAfterVelocity[4];
    std::int32_t filterType;             // FilterType
    float filterCutoff;                  // 0 .. 1, 20 + 19980 * value Hz
    std::int32_t backgroundColour;       // ARGB of the player panel
    std::int32_t outputClip;             // flag: clamp every output pair to [-1, 1]
    std::int32_t ampEnabled;
    float ampDrive;
    float ampGain;
    float ampMix;
    std::int32_t fixedVelocity;          // 1 .. 127 replaces every note's velocity
    std::int32_t cabinetEnabled;
    std::int32_t delaySyncRight;         // DelaySync
    std::int32_t delayEnabled;
    float delayTime;                     // s
    std::int32_t delaySyncLeft;          // DelaySync
    float delayFeedback;
    float delayMix;
    std::int32_t chorusEnabled;
    float chorusRate;
    float chorusDepth;
    float chorusMix;
    std::int32_t reverbEnabled;
    float reverbSize;
    float reverbDamping;
    float reverbWidth;
    float reverbMix;
    std::uint8_t reservedTail[400];      // fields 48 to 147: kept, never interpreted

    // A new instrument's record: zero apart from the values it starts with.
    static constexpr MInstrumentSettings defaults()
    {
        MInstrumentSettings s{};
        s.preloadFrames = s.storedPreloadFrames = 44100;
        s.sixteenBitSamples = s.storedSixteenBitSamples = 1;
        s.diskStreaming = s.storedDiskStreaming = 1;
        s.polyphony = s.storedPolyphony = 32;
        s.setPlayerDefaults();
        return s;
    }

    // Returns the player's fields to a new instrument's values. The four
    // stored pairs keep theirs: they change only through a load.
    constexpr void setPlayerDefaults()
    {
        interpolation = codeOf(InterpolationType::optimal);
        velocityCurve = codeOf(VelocityCurve::fast);
        volume = 0.0f;
        pan = 0.0f;
        lfoWaveform = codeOf(LfoWaveform::triangle);
        lfoTarget = codeOf(LfoTarget::pitch);
        lfoSource = codeOf(LfoSource::modWheel);
        lfoRate = 3.0f;
        lfoDepth = 0.0f;
        reverbSend = 0.0f;
        velocityFloorDb = -48;
        velocityCeilingDb = 0;
        outputClip = 1;
        ampDrive = 1.0f;
        ampGain = 0.7f;
        ampMix = 0.5f;
        delayTime = 0.25f;
        delayFeedback = 0.01f;
        delayMix = 0.5f;
        chorusRate = 0.5f;
        chorusDepth = 0.5f;
        chorusMix = 0.5f;
        reverbSize = 0.6f;
        reverbDamping = 1.0f;
        reverbWidth = 0.7f;
        reverbMix = 0.5f;
    }
};

static_assert(sizeof(float) == 4, "settings fields are 32-bit");
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "settings blocks are little-endian in memory and on disk");
static_assert(std::is_trivially_copyable<MInstrumentSettings>::value, "settings are copied as raw bytes");
static_assert(std::is_standard_layout<MInstrumentSettings>::value, "settings have a fixed layout");
static_assert(sizeof(MInstrumentSettings) == 592, "the instrument settings block is 592 bytes");

#define KOVWIN_SETTINGS_OFFSET(field, offset) \
    static_assert(offsetof(MInstrumentSettings, field) == (offset), #field " lies at byte " #offset)
KOVWIN_SETTINGS_OFFSET(preloadFrames, 0);
KOVWIN_SETTINGS_OFFSET(storedPreloadFrames, 4);
KOVWIN_SETTINGS_OFFSET(sixteenBitSamples, 8);
KOVWIN_SETTINGS_OFFSET(storedSixteenBitSamples, 12);
KOVWIN_SETTINGS_OFFSET(diskStreaming, 16);
KOVWIN_SETTINGS_OFFSET(storedDiskStreaming, 20);
KOVWIN_SETTINGS_OFFSET(polyphony, 24);
KOVWIN_SETTINGS_OFFSET(storedPolyphony, 28);
KOVWIN_SETTINGS_OFFSET(interpolation, 32);
KOVWIN_SETTINGS_OFFSET(velocityCurve, 36);
KOVWIN_SETTINGS_OFFSET(voiceMode, 40);
KOVWIN_SETTINGS_OFFSET(glideTime, 44);
KOVWIN_SETTINGS_OFFSET(volume, 48);
KOVWIN_SETTINGS_OFFSET(pan, 52);
KOVWIN_SETTINGS_OFFSET(lfoWaveform, 56);
KOVWIN_SETTINGS_OFFSET(lfoTarget, 60);
KOVWIN_SETTINGS_OFFSET(lfoSource, 64);
KOVWIN_SETTINGS_OFFSET(lfoRate, 68);
KOVWIN_SETTINGS_OFFSET(lfoDepth, 72);
KOVWIN_SETTINGS_OFFSET(reverbSend, 76);
KOVWIN_SETTINGS_OFFSET(velocityFloorDb, 80);
KOVWIN_SETTINGS_OFFSET(velocityCeilingDb, 84);
KOVWIN_SETTINGS_OFFSET(reservedAfterVelocity, 88);
KOVWIN_SETTINGS_OFFSET(filterType, 92);
KOVWIN_SETTINGS_OFFSET(filterCutoff, 96);
KOVWIN_SETTINGS_OFFSET(backgroundColour, 100);
KOVWIN_SETTINGS_OFFSET(outputClip, 104);
KOVWIN_SETTINGS_OFFSET(ampEnabled, 108);
KOVWIN_SETTINGS_OFFSET(ampDrive, 112);
KOVWIN_SETTINGS_OFFSET(ampGain, 116);
KOVWIN_SETTINGS_OFFSET(ampMix, 120);
KOVWIN_SETTINGS_OFFSET(fixedVelocity, 124);
KOVWIN_SETTINGS_OFFSET(cabinetEnabled, 128);
KOVWIN_SETTINGS_OFFSET(delaySyncRight, 132);
KOVWIN_SETTINGS_OFFSET(delayEnabled, 136);
KOVWIN_SETTINGS_OFFSET(delayTime, 140);
KOVWIN_SETTINGS_OFFSET(delaySyncLeft, 144);
KOVWIN_SETTINGS_OFFSET(delayFeedback, 148);
KOVWIN_SETTINGS_OFFSET(delayMix, 152);
KOVWIN_SETTINGS_OFFSET(chorusEnabled, 156);
KOVWIN_SETTINGS_OFFSET(chorusRate, 160);
KOVWIN_SETTINGS_OFFSET(chorusDepth, 164);
KOVWIN_SETTINGS_OFFSET(chorusMix, 168);
KOVWIN_SETTINGS_OFFSET(reverbEnabled, 172);
KOVWIN_SETTINGS_OFFSET(reverbSize, 176);
KOVWIN_SETTINGS_OFFSET(reverbDamping, 180);
KOVWIN_SETTINGS_OFFSET(reverbWidth, 184);
KOVWIN_SETTINGS_OFFSET(reverbMix, 188);
KOVWIN_SETTINGS_OFFSET(reservedTail, 192);
#undef KOVWIN_SETTINGS_OFFSET
