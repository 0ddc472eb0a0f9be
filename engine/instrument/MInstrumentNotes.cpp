// Note start, zone choice, choke groups, voice allocation and release.
#include "engine/instrument/MInstrument.h"

#include "engine/model/MGroup.h"
#include "engine/voice/MVoice.h"
#include "engine/model/MZone.h"
#include "engine/dsp/Tables.h"

#include "platform/MillisecondClock.h"

namespace {

// Larger than any clock reading, so the first voice always compares below it.
constexpr double kNoStartTime = 1e37;
constexpr int kLoopModeOneShot = 1;

} // namespace

// Audio thread (inside the dispatch): no allocation, no lock.
void MInstrument::startNoteInGroup(MGroup& group, const MMidiEvent& event)
{
    const MGroupSettings& g = group.settings;
    const auto channel = g.triggerType == 1 ? static_cast<std::uint8_t>(g.triggerChannel + 1) : std::uint8_t{0};
    const std::uint8_t note = event.data1;
    const std::uint8_t velocity = event.data2;
    const std::uint8_t voiceVelocity = settings.fixedVelocity >= 1 && settings.fixedVelocity <= 127
        ? static_cast<std::uint8_t>(settings.fixedVelocity) : velocity;

    if (g.playMode == 0) {
        while (MZone* zone = group.nextLayerZone(note, velocity))
            startZone(*zone, note, voiceVelocity, channel);
    } else if (MZone* zone = group.pickZone(note, velocity)) {
        startZone(*zone, note, voiceVelocity, channel);
    }

    if (settings.lfoSource == 3)
        settings.lfoDepth = velocityCurveValue(settings.velocityCurve, velocity);
}

void MInstrument::startZone(MZone& zone, std::uint8_t note, std::uint8_t velocity, std::uint8_t channel)
{
    chokeVoices(zone.settings.chokeGroup);
    MVoice* voice = allocateVoice();
    if (voice == nullptr) // only an empty pool; the engine always builds at least one voice
        return;
    voice->setStartTime(platform::millisecondClock());
    voice->startNote(&zone, note, velocity, channel);
    lastNote = note;
}

void MInstrument::chokeVoices(int chokeGroup)
{
    if (chokeGroup == 0)
        return;
    for (MVoice* voice : voiceSlots) {
        if (!voice->isActive())
            continue;
        const MZone* zone = voice->zone();
        if (zone != nullptr && zone->settings.chokeGroup == chokeGroup)
            voice->fastRelease();
    }
}

MVoice* MInstrument::allocateVoice()
{
    if (voiceSlots.empty())
        return nullptr;

    if (settings.voiceMode == 1) {
        if (!suspended)
            for (auto& voice : voices)
                if (voice->isActive())
                    voice->fastRelease();
    } else if (settings.voiceMode == 2) {
        for (MVoice* voice : voiceSlots) {
            if (voice->isActive()) {
                if (voice->isReleasing())
                    voice->steal();
                return voice;
            }
        }
    }

    for (MVoice* voice : voiceSlots)
        if (!voice->isActive())
            return voice;

    // Every voice sounds: steal the oldest, the lowest slot among equals.
    MVoice* oldest = voiceSlots.front();
    double oldestStart = kNoStartTime;
    for (MVoice* voice : voiceSlots) {
        if (voice->startTime() < oldestStart) {
            oldestStart = voice->startTime();
            oldest = voice;
        }
    }
    oldest->steal();
    return oldest;
}

MVoice* MInstrument::findVoiceToRelease(std::uint8_t note, std::uint8_t channel)
{
    for (MVoice* voice : voiceSlots) {
        if (voice->isActive() && !voice->isReleasing()) {
            const MZone* zone = voice->zone();
            if (zone != nullptr && zone->settings.loopMode == kLoopModeOneShot)
                continue;
            if (voice->note() != note)
                continue;
            if (voice->channel() != 0 && voice->channel() != channel)
                continue;
            if (zone != nullptr && zone->group != nullptr && zone->group->settings.releaseTrigger)
                continue;
            if (!sustainPedal)
                return voice;
            if (!voice->isSustained())
                voice->setSustained(true);
        } else if (voice->hasPendingNote(note, channel)) {
            voice->cancelPending();
        }
    }
    return nullptr;
}
void MInstrument::releaseAllVoices(bool onlySustained, bool fast)
{
    if (suspended)
        return;
    for (auto& voice : voices) {
        if (!voice->isActive() || (onlySustained && !voice->isSustained()))
            continue;
        if (fast)
            voice->fastRelease();
        else
            voice->release();
    }
}
