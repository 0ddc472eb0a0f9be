/*
 * Builds a settings block zeroed byte by byte, then gives the amp, delay, chorus and reverb fields
 * a new instrument's levels; the zeroed fields leave every effect off.
 */
#include "support/EffectSettings.h"

#include <cstring>

namespace kovwin::test {

MInstrumentSettings defaultEffectSettings()
{
    MInstrumentSettings s;
    std::memset(&s, 0, sizeof s);
    s.ampDrive = 1.0f;
    s.ampGain = 0.7f;
    s.ampMix = 0.5f;
    s.delayTime = 0.25f;
    s.delayFeedback = 0.01f;
    s.delayMix = 0.5f;
    s.chorusRate = 0.5f;
    s.chorusDepth = 0.5f;
    s.chorusMix = 0.5f;
    s.reverbSize = 0.6f;
    s.reverbDamping = 1.0f;
    s.reverbWidth = 0.7f;
    s.reverbMix = 0.5f;
    return s;
}

} // namespace kovwin::test
