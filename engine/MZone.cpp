/*
 * When a zone attached to an instrument is destroyed, it cancels the pending note of every active
 * voice in the instrument's slots and stops that voice.
 */
#include "engine/MZone.h"

#include "engine/MInstrument.h"
#include "engine/MVoice.h"

MZone::~MZone()
{
    if (instrument == nullptr)
        return;
    for (MVoice* voice : instrument->voiceSlots) {
        if (voice->isActive()) {
            voice->cancelPending();
            voice->stop();
        }
    }
}
