#pragma once

#include "engine/dsp/Tables.h"
#include "engine/settings/MInstrumentSettings.h"
#include "engine/settings/MZoneSettings.h"
#include "engine/voice/MVoice.h"

#include <cmath>
#include <cstdint>

// The per-sample steps of a voice, shared by the sample-by-sample render and
// the run render so that both compute the same bits.
namespace voice_steps {

struct EnvelopeCoefficients {
    float attack;
    float decay;
    float release;     // the release coefficient in use (fast or the zone's)
    bool zeroRelease;  // the zone's release coefficient is 0: cut at once
    float sustain;
};

// One envelope step; false when the release has ended and the voice stops.
inline bool stepEnvelope(float& level, bool& attackPhase, bool releasing, const EnvelopeCoefficients& c)
{
    if (releasing) {
        if (c.zeroRelease)
            level = 0.0f;
        level -= (level + MVoice::kReleaseUndershoot) * c.release;
        return !(level <= 0.0f);
    }
    if (attackPhase) {
        level += (MVoice::kAttackAim - level) * c.attack;
        if (level > 1.0f) {
            level = 1.0f;
            attackPhase = false;
        }
    } else if (c.decay != 0.0f) {
        level += (c.sustain - level) * c.decay;
    }
    return true;
}

// The LFO's pitch factor at an LFO value: the same for every voice at a
// frame, so the block render computes it once per frame for all of them
// (any thread).
inline float lfoPitchFactor(const MInstrumentSettings& s, float lfoValue)
{
    return codeIs(s.lfoTarget, LfoTarget::pitch) ? semitonesToRatio(lfoValue * s.lfoDepth) : 1.0f;
}

// The increment at a pitch ratio over the base ratio.
inline double basePitchIncrement(double baseRatio, float ratio)
{
    return static_cast<double>(static_cast<float>(baseRatio) * ratio);
}

// A voice's position increment from its base ratio (note, tuning and rates),
// the bend ratio, its glide ratio and, when the LFO is on pitch, the LFO's
// pitch factor.
inline double pitchIncrement(double baseRatio, float bendRatio, float glide, bool lfoOnPitch, float lfoFactor)
{
    float ratio = bendRatio * glide;
    if (lfoOnPitch)
        ratio *= lfoFactor;
    return basePitchIncrement(baseRatio, ratio);
}

inline double approachGain(double current, double target)
{
    if (std::fabs(target - current) <= MVoice::kGainStep)
        return target;
    return current < target ? current + MVoice::kGainStep : current - MVoice::kGainStep;
}

// The glide ratio one step on, landing on the target when the step is larger
// than the distance.
inline float stepGlide(float current, float target, float step)
{
    if (std::fabs(step) >= std::fabs(target - current))
        return target;
    return current + step;
}

// The position one increment on; a looping zone wraps into
// [loopStart, loopEnd) even when the increment is longer than the loop
// (short loops pitched up).
inline double advancePosition(double position, double increment, std::int32_t loopMode, double loopStart, double loopEnd)
{
    const double next = position + increment;
    if (codeIs(loopMode, LoopMode::loop) && loopEnd > loopStart && next >= loopEnd)
        return loopStart + std::fmod(next - loopEnd, loopEnd - loopStart);
    return next;
}

} // namespace voice_steps
