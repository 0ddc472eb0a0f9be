// Note start: zone choice and the voice that plays it.
#include "engine/instrument/MInstrument.h"

#include "engine/model/MGroup.h"
#include "engine/voice/MVoice.h"
#include "engine/model/MZone.h"
#include "engine/dsp/Tables.h"

#include "platform/MillisecondClock.h"

// Audio thread (inside the dispatch): no allocation, no lock.
void MInstrument::startNoteInGroup(MGroup& group, const MMidiEvent& event)
{
    const MGroupSettings& g = group.settings;
    const auto channel = codeIs(g.triggerType, TriggerType::midiChannel) ? static_cast<std::uint8_t>(g.triggerChannel + 1) : std::uint8_t{0};
    const std::uint8_t note = event.data1;
    const std::uint8_t velocity = event.data2;
    // A fixedVelocity from 1 to 127 replaces the velocity the voice plays at, but zone choice
    // below still uses the played one: with fixedVelocity 100 and a key struck at 30, the zone for
    // 30 sounds at 100.
    const std::uint8_t voiceVelocity = instrumentSettings.fixedVelocity >= 1 && instrumentSettings.fixedVelocity <= 127
        ? static_cast<std::uint8_t>(instrumentSettings.fixedVelocity) : velocity;

    // In stack mode every layer zone that nextLayerZone yields gets its own voice, until it
    // returns null; other modes start at most one zone.
    if (codeIs(g.playMode, PlayMode::stack)) {
        while (MZone* zone = group.nextLayerZone(note, velocity))
            startZone(*zone, note, voiceVelocity, channel);
    } else if (MZone* zone = group.pickZone(note, velocity)) {
        startZone(*zone, note, voiceVelocity, channel);
    }

    // The LFO depth follows the played velocity, not the fixed one.
    if (codeIs(instrumentSettings.lfoSource, LfoSource::velocity))
        instrumentSettings.lfoDepth = velocityCurveValue(instrumentSettings.velocityCurve, velocity);
}

void MInstrument::startZone(MZone& zone, std::uint8_t note, std::uint8_t velocity, std::uint8_t channel)
{
    // Choking runs before allocation, so the new voice is never among those choked.
    chokeVoices(zone.settings.chokeGroup);
    MVoice* voice = allocateVoice();
    if (voice == nullptr) // only an empty pool; the engine always builds at least one voice
        return;
    voice->setStartTime(platform::millisecondClock());
    voice->startNote(&zone, note, velocity, channel);
    context.lastNote = note;
}
