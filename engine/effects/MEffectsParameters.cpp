#include "engine/effects/MEffectsParameters.h"

#include "data/engine/DelayDivisions.h"
#include "engine/settings/MInstrumentSettings.h"

#include <algorithm>
#include <cmath>

namespace {
// Field defaults of a new instrument; a value that is not finite falls back
// to these.
constexpr float kDefaultAmpDrive = 1.0f;
constexpr float kDefaultAmpGain = 0.7f;
constexpr float kDefaultAmpMix = 0.5f;
constexpr float kDefaultDelayTime = 0.25f;
constexpr float kDefaultDelayFeedback = 0.01f;
constexpr float kDefaultDelayMix = 0.5f;
constexpr float kDefaultChorusRate = 0.5f;
constexpr float kDefaultChorusDepth = 0.5f;
constexpr float kDefaultChorusMix = 0.5f;
constexpr float kDefaultReverbSize = 0.6f;
constexpr float kDefaultReverbDamping = 1.0f;
constexpr float kDefaultReverbWidth = 0.7f;
constexpr float kDefaultReverbMix = 0.5f;
constexpr double kSecondsPerMinute = 60.0;

float limited(float value, float low, float high, float fallback)
{
    if (!std::isfinite(value))
        return fallback;
    return std::clamp(value, low, high);
}

float unitRange(float value, float fallback) { return limited(value, 0.0f, 1.0f, fallback); }
} // namespace

float delayLineTime(int syncItem, float freeTime, float bpm, int beatsPerBar)
{
    static_assert(kDelaySyncItemCount == codeOf(DelaySync::sixtyFourthTriplet), "one divisor per note length");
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

    p.ampDrive = unitRange(s.ampDrive, kDefaultAmpDrive);
    p.ampGain = unitRange(s.ampGain, kDefaultAmpGain);
    p.ampMix = unitRange(s.ampMix, kDefaultAmpMix);

    // A free time above 8 s stays above 8 s: the line then keeps its length.
    const float freeTime = std::isfinite(s.delayTime) ? std::max(s.delayTime, 0.0f) : kDefaultDelayTime;
    p.delayTimeLeft = std::max(delayLineTime(s.delaySyncLeft, freeTime, bpm, beatsPerBar), 0.0f);
    p.delayTimeRight = std::max(delayLineTime(s.delaySyncRight, freeTime, bpm, beatsPerBar), 0.0f);
    p.delayFeedback = unitRange(s.delayFeedback, kDefaultDelayFeedback);
    p.delayMix = unitRange(s.delayMix, kDefaultDelayMix);

    p.chorusRate = unitRange(s.chorusRate, kDefaultChorusRate);
    p.chorusDepth = unitRange(s.chorusDepth, kDefaultChorusDepth);
    p.chorusMix = unitRange(s.chorusMix, kDefaultChorusMix);

    p.reverb.roomSize = unitRange(s.reverbSize, kDefaultReverbSize);
    p.reverb.damping = unitRange(s.reverbDamping, kDefaultReverbDamping);
    p.reverb.wetLevel = unitRange(s.reverbMix, kDefaultReverbMix);
    p.reverb.dryLevel = 1.0f - p.reverb.wetLevel;
    p.reverb.width = unitRange(s.reverbWidth, kDefaultReverbWidth);
    p.reverb.freezeMode = 0.0f;
    return p;
}
