/*
 * Stores the settings switches, the sample rate and the tempo in the chain's fields; processSample
 * leaves both channels unchanged.
 */
#include "engine/MEffectsChain.h"

void MEffectsChain::processSample(float&, float&)
{
}

void MEffectsChain::setParameters(const MInstrumentSettings& s)
{
    // Any nonzero setting turns its unit on.
    ampOn = s.ampEnabled != 0;
    delayOn = s.delayEnabled != 0;
    chorusOn = s.chorusEnabled != 0;
    reverbOn = s.reverbEnabled != 0;
    cabinetOn = s.cabinetEnabled != 0;
}

void MEffectsChain::prepare(double sampleRate)
{
    rate = sampleRate;
}

void MEffectsChain::setTempo(float beatsPerMinute, int beatsPerBarValue)
{
    bpm = beatsPerMinute;
    beatsPerBar = beatsPerBarValue;
}
