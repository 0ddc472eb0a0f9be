/*
 * Turns one reading of the settings block into an MEffectsParameters snapshot. Each switch becomes
 * a bool, and each continuous field is first checked for finiteness, falling back to a new
 * instrument's value, then clamped to [0, 1]. The two delay times come from delayLineTime, which
 * picks the tempo-synced time or the free time for each line.
 */
#include "engine/effects/MEffectsParameters.h"

#include "data/engine/DelayDivisions.h"
#include "engine/settings/MInstrumentSettings.h"

#include <algorithm>
#include <cmath>

namespace {
// A field that is not finite falls back to a new instrument's value.
constexpr MInstrumentSettings kDefaults = MInstrumentSettings::defaults();
constexpr double kSecondsPerMinute = 60.0;

// The finiteness test has to come first because std::clamp passes NaN through unchanged, since
// every comparison with it is false.
float limited(float value, float low, float high, float fallback)
{
    if (!std::isfinite(value))
        return fallback;
    return std::clamp(value, low, high);
}

float unitRange(float value, float fallback) { return limited(value, 0.0f, 1.0f, fallback); }
} // namespace

// One bar lasts beatsPerBar x 60 / bpm seconds. At 120 bpm and 4 beats that bar is 2 s, and a
// divisor of 4 gives 0.5 s.
float delayLineTime(int syncItem, float freeTime, float bpm, int beatsPerBar)
{
    // Ties the divisor table's size to the last note's code, so adding a note without a divisor
    // fails to compile.
    static_assert(kDelaySyncItemCount == codeOf(DelaySync::sixtyFourthTriplet), "one divisor per note length");
    // A bpm that is 0, negative or NaN fails this test, so the division never runs and the free
    // time is used.
    if (syncItem >= codeOf(DelaySync::whole) && syncItem <= codeOf(DelaySync::sixtyFourthTriplet) && bpm > 0.0f)
        return static_cast<float>(beatsPerBar * kSecondsPerMinute / bpm
                                  / kDelayDivisions[syncItem - codeOf(DelaySync::whole)]);
    return freeTime;
}

MEffectsParameters deriveEffectsParameters(const MInstrumentSettings& s, float bpm, int beatsPerBar)
{
    MEffectsParameters p;
    p.ampOn = s.ampEnabled != 0;
    p.cabinetOn = s.cabinetEnabled != 0;
    p.delayOn = s.delayEnabled != 0;
    p.chorusOn = s.chorusEnabled != 0;
    p.reverbOn = s.reverbEnabled != 0;

    p.ampDrive = unitRange(s.ampDrive, kDefaults.ampDrive);
    p.ampGain = unitRange(s.ampGain, kDefaults.ampGain);
    p.ampMix = unitRange(s.ampMix, kDefaults.ampMix);

    // A free time above 8 s stays above 8 s: the line then keeps its length.
    const float freeTime = std::isfinite(s.delayTime) ? std::max(s.delayTime, 0.0f) : kDefaults.delayTime;
    // The synced time can come out below 0 when beatsPerBar is negative, so this lower bound still
    // applies after the free time was already clamped.
    p.delayTimeLeft = std::max(delayLineTime(s.delaySyncLeft, freeTime, bpm, beatsPerBar), 0.0f);
    p.delayTimeRight = std::max(delayLineTime(s.delaySyncRight, freeTime, bpm, beatsPerBar), 0.0f);
    p.delayFeedback = unitRange(s.delayFeedback, kDefaults.delayFeedback);
    p.delayMix = unitRange(s.delayMix, kDefaults.delayMix);

    p.chorusRate = unitRange(s.chorusRate, kDefaults.chorusRate);
    p.chorusDepth = unitRange(s.chorusDepth, kDefaults.chorusDepth);
    p.chorusMix = unitRange(s.chorusMix, kDefaults.chorusMix);

    p.reverb.roomSize = unitRange(s.reverbSize, kDefaults.reverbSize);
    p.reverb.damping = unitRange(s.reverbDamping, kDefaults.reverbDamping);
    p.reverb.wetLevel = unitRange(s.reverbMix, kDefaults.reverbMix);
    // Dry and wet always add up to 1, so a mix of 0.3 gives 0.7 dry.
    p.reverb.dryLevel = 1.0f - p.reverb.wetLevel;
    p.reverb.width = unitRange(s.reverbWidth, kDefaults.reverbWidth);
    // Freeze is always off, whatever the settings hold.
    p.reverb.freezeMode = 0.0f;
    return p;
}
