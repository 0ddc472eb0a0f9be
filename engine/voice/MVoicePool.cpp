/*
 * Builds the voice pool and walks it. create() clears the old pool, then fills `voices` (which
 * owns each voice), `voiceSlots` (the same voices in slot order) and, for disk streaming,
 * `streamers`. Every later walk goes over voiceSlots in order, so a lower slot always wins a tie.
 */
#include "engine/voice/MVoicePool.h"

#include "engine/model/MGroup.h"
#include "engine/model/MZone.h"

#include <algorithm>

namespace {

// Larger than any clock reading, so the first voice always compares below it.
constexpr double kNoStartTime = 1e37;
constexpr int kLoopModeOneShot = 1;

} // namespace

namespace {

std::int32_t voiceCount(const MVoicePool::Format& format)
{
    // Out-of-range polyphony is pulled into range: 0 or a negative value gives 1 voice, and 1000
    // gives kMaxPolyphony (256).
    return std::clamp(format.polyphony, std::int32_t{1}, MVoicePool::kMaxPolyphony);
}

} // namespace

std::uint64_t MVoicePool::bytesFor(const Format& format)
{
    const auto count = static_cast<std::uint64_t>(voiceCount(format));
    if (!format.diskStreaming)
        return count * sizeof(MVoice);
    // Each streaming voice adds its own buffer bytes. For example, 8 voices come to 8 ×
    // (sizeof(MDSVoice) + bufferBytes).
    return count * (sizeof(MDSVoice) + MDSVoice::bufferBytes(format.int16Samples, format.preloadFrames, format.streamChannels));
}

std::int32_t MVoicePool::create(const Format& format, const std::atomic<bool>* abandon)
{
    // Rebuilding first stops and deletes the old voices, so no earlier slot pointer survives.
    clear();
    const std::int32_t count = voiceCount(format);
    voices.reserve(static_cast<std::size_t>(count));
    voiceSlots.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        // The check is skipped for i == 0, so an abandoned build still returns at least one voice.
        if (i > 0 && abandon != nullptr && abandon->load(std::memory_order_relaxed))
            return static_cast<std::int32_t>(voiceSlots.size());
        if (format.diskStreaming) {
            auto voice = std::make_unique<MDSVoice>(format.int16Samples, format.preloadFrames, format.streamChannels);
            // The raw pointer is taken before the move. It stays valid because only ownership
            // moves into `voices`.
            streamers.push_back(voice.get());
            voices.push_back(std::move(voice));
        } else {
            voices.push_back(std::make_unique<MVoice>());
        }
        voiceSlots.push_back(voices.back().get());
    }
    return count;
}

void MVoicePool::clear()
{
    // A stolen voice would start its pending note when stopped; these voices
    // are about to go, so drop the note rather than start it.
    for (auto& voice : voices) {
        voice->cancelPending();
        voice->stop();
    }
    voiceSlots.clear();
    // Releases the capacity too, not just the elements.
    voiceSlots.shrink_to_fit();
    streamers.clear();
    voices.clear();
}

void MVoicePool::stopAll()
{
    for (MVoice* voice : voiceSlots)
        if (voice->isActive())
            voice->stop();
}

void MVoicePool::stopForZoneRemoval()
{
    for (MVoice* voice : voiceSlots) {
        if (voice->isActive()) {
            voice->cancelPending();
            voice->stop();
        }
    }
}

MVoice* MVoicePool::allocate(std::int32_t voiceMode, bool fastReleaseOthers)
{
    if (voiceSlots.empty())
        return nullptr;

    // Mono mode falls through after the fast releases. Fast-released voices still count as active,
    // so an idle voice is taken, or else the oldest is stolen.
    if (voiceMode == 1) {
        if (fastReleaseOthers)
            for (MVoice* voice : voiceSlots)
                if (voice->isActive())
                    voice->fastRelease();
    } else if (voiceMode == 2) {
        for (MVoice* voice : voiceSlots) {
            if (voice->isActive()) {
                // Legato returns the first active voice. It is stolen only if it is already
                // releasing; otherwise it is handed back still sounding.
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
    // The comparison is strict, so among equal start times the first slot found is kept.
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

MVoice* MVoicePool::findToRelease(std::uint8_t note, std::uint8_t channel, bool sustainPedal)
{
    for (MVoice* voice : voiceSlots) {
        // Voices that are idle or already releasing reach the else branch, where only their
        // pending note is checked.
        if (voice->isActive() && !voice->isReleasing()) {
            const MZone* zone = voice->zone();
            if (zone != nullptr && zone->settings.loopMode == kLoopModeOneShot)
                continue;
            if (voice->note() != note)
                continue;
            // A voice on channel 0 matches a note-off on any channel.
            if (voice->channel() != 0 && voice->channel() != channel)
                continue;
            if (zone != nullptr && zone->group != nullptr && zone->group->settings.releaseTrigger)
                continue;
            if (!sustainPedal)
                return voice;
            // With the pedal down, every match is marked sustained and the walk continues, so the
            // call returns null.
            if (!voice->isSustained())
                voice->setSustained(true);
        } else if (voice->hasPendingNote(note, channel)) {
            voice->cancelPending();
        }
    }
    return nullptr;
}

void MVoicePool::choke(int chokeGroup)
{
    // Group 0 chokes nothing.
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

void MVoicePool::releaseAll(bool onlySustained, bool fast)
{
    for (MVoice* voice : voiceSlots) {
        if (!voice->isActive() || (onlySustained && !voice->isSustained()))
            continue;
        if (fast)
            voice->fastRelease();
        else
            voice->release();
    }
}
