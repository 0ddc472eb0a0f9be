/*
 * Checks the functions that turn stored instrument settings into effect parameters. delayLineTime
 * maps a sync item, a tempo and a meter to seconds, or returns the free time it was given.
 * deriveEffectsParameters clamps each setting into its range, and a value that is not finite takes
 * a per-field default. The parameter tests start from an all-zero settings record, change one or a
 * few fields, and derive at 120 BPM in 4/4.
 */
#include "engine/effects/MEffectsParameters.h"
#include "engine/settings/MInstrumentSettings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// memset makes every field a case does not touch start at zero, so a derived value depends only on
// the field under test.
MInstrumentSettings zeroSettings()
{
    MInstrumentSettings s;
    std::memset(&s, 0, sizeof s);
    return s;
}

} // namespace

// At 120 BPM a beat lasts 0.5 s, so a 4/4 bar lasts 2 s and a 3/4 bar lasts 1.5 s. An item divides
// the bar: item 3 gives 2/4 = 0.5 s in 4/4 and 1.5/4 = 0.375 s in 3/4, and item 13 gives 2/96 s.
// Item 0, items outside 1 … 13, and a zero or NaN tempo return the free time of 0.25 s.
TEST(DelayLineTime, SyncItemsDivideOneBar)
{
    struct Case {
        int item;
        float bpm;
        int beatsPerBar;
        float expectedSeconds;
    };
    const Case cases[] = {
        {1, 120.0f, 4, 2.0f},         // "1/1": the whole bar
        {3, 120.0f, 4, 0.5f},         // "1/4" of a 4/4 bar
        {3, 120.0f, 3, 0.375f},       // "1/4" of a 3/4 bar
        {8, 120.0f, 4, 2.0f / 3.0f},  // "1/2 Triplet (1/3)"
        {13, 120.0f, 4, 2.0f / 96.0f},
        {0, 120.0f, 4, 0.25f},        // "Use time"
        {14, 120.0f, 4, 0.25f},       // unknown item: free time
        {-1, 120.0f, 4, 0.25f},
        {3, 0.0f, 4, 0.25f},          // no tempo: free time
        {3, kNaN, 4, 0.25f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(delayLineTime(c.item, 0.25f, c.bpm, c.beatsPerBar), c.expectedSeconds)
            << "item " << c.item << " at " << c.bpm << " BPM in " << c.beatsPerBar;
}

// Pointers to members let one table write any float setting and read any derived float. Finite
// values outside the range are clamped (1.5 to 1, −2 to 0, 1e30 to 1). Non-finite values take a
// default that differs by field: 1 for drive, 0.7 for gain, 0.01 for feedback, 0.25 for delay
// time, and 0.5 for chorus rate and mix. Delay time is only held at zero or above, so 20 stays 20.
TEST(EffectsParameters, HostileFieldsAreLimitedOrTakeTheirDefaults)
{
    struct Case {
        float MInstrumentSettings::*field;
        float MEffectsParameters::*derived;
        float value;
        float expected;
    };
    const Case cases[] = {
        {&MInstrumentSettings::ampDrive, &MEffectsParameters::ampDrive, 1.5f, 1.0f},
        {&MInstrumentSettings::ampDrive, &MEffectsParameters::ampDrive, -2.0f, 0.0f},
        {&MInstrumentSettings::ampDrive, &MEffectsParameters::ampDrive, kNaN, 1.0f},
        {&MInstrumentSettings::ampDrive, &MEffectsParameters::ampDrive, 0.4f, 0.4f},
        {&MInstrumentSettings::ampGain, &MEffectsParameters::ampGain, kInf, 0.7f},
        {&MInstrumentSettings::ampMix, &MEffectsParameters::ampMix, 1e30f, 1.0f},
        {&MInstrumentSettings::delayFeedback, &MEffectsParameters::delayFeedback, 3.0f, 1.0f},
        {&MInstrumentSettings::delayFeedback, &MEffectsParameters::delayFeedback, -kInf, 0.01f},
        {&MInstrumentSettings::delayMix, &MEffectsParameters::delayMix, -0.5f, 0.0f},
        {&MInstrumentSettings::delayTime, &MEffectsParameters::delayTimeLeft, kNaN, 0.25f},
        {&MInstrumentSettings::delayTime, &MEffectsParameters::delayTimeLeft, -3.0f, 0.0f},
        {&MInstrumentSettings::delayTime, &MEffectsParameters::delayTimeLeft, 20.0f, 20.0f}, // ignored by the line
        {&MInstrumentSettings::chorusRate, &MEffectsParameters::chorusRate, 1e30f, 1.0f},
        {&MInstrumentSettings::chorusRate, &MEffectsParameters::chorusRate, kInf, 0.5f},
        {&MInstrumentSettings::chorusDepth, &MEffectsParameters::chorusDepth, 7.0f, 1.0f},
        {&MInstrumentSettings::chorusMix, &MEffectsParameters::chorusMix, kNaN, 0.5f},
        {&MInstrumentSettings::chorusMix, &MEffectsParameters::chorusMix, 0.25f, 0.25f},
    };
    for (const Case& c : cases) {
        MInstrumentSettings s = zeroSettings();
        s.*c.field = c.value;
        // Exact equality holds because clamped and default values are copied constants, not
        // computed ones.
        EXPECT_EQ(deriveEffectsParameters(s, 120.0f, 4).*c.derived, c.expected) << c.value;
    }
}

// Size passes through, NaN damping becomes 1 and width 5 is clamped to 1. Mix 0.2 becomes a wet
// level of 0.2 and a dry level of 1 − 0.2 = 0.8, and freeze stays at 0.
TEST(EffectsParameters, ReverbFieldsMapOntoJuceReverbWithinRange)
{
    MInstrumentSettings s = zeroSettings();
    s.reverbEnabled = 1;
    s.reverbSize = 0.3f;
    s.reverbDamping = kNaN;
    s.reverbWidth = 5.0f;
    s.reverbMix = 0.2f;
    const MEffectsParameters p = deriveEffectsParameters(s, 120.0f, 4);
    EXPECT_TRUE(p.reverbOn);
    EXPECT_EQ(p.reverb.roomSize, 0.3f);
    EXPECT_EQ(p.reverb.damping, 1.0f);
    EXPECT_EQ(p.reverb.width, 1.0f);
    EXPECT_EQ(p.reverb.wetLevel, 0.2f);
    EXPECT_EQ(p.reverb.dryLevel, 0.8f);
    EXPECT_EQ(p.reverb.freezeMode, 0.0f);
}
