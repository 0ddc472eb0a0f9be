#include "engine/instrument/MInstrument.h"

#include <algorithm>

void MInstrument::createVoices()
{
    deleteVoices();
    // A file may ask for no voices or for more than memory holds; a note
    // needs at least one voice to start.
    const std::int32_t count = std::clamp(settings.polyphony, std::int32_t{1}, kMaxPolyphony);
    settings.polyphony = count;
    voices.reserve(static_cast<std::size_t>(count));
    voiceSlots.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        if (settings.diskStreaming != 0) {
            auto voice = std::make_unique<MDSVoice>(settings.sixteenBitSamples != 0, settings.preloadFrames);
            streamingVoices.push_back(voice.get());
            voices.push_back(std::move(voice));
        } else {
            voices.push_back(std::make_unique<MVoice>());
        }
        voiceSlots.push_back(voices.back().get());
    }
}

void MInstrument::deleteVoices()
{
    // A stolen voice would start its pending note when stopped; these voices
    // are about to go, so drop the note rather than start it.
    for (auto& voice : voices) {
        voice->cancelPending();
        voice->stop();
    }
    voiceSlots.clear();
    voiceSlots.shrink_to_fit();
    streamingVoices.clear();
    voices.clear();
}

void MInstrument::stopAllVoices()
{
    for (MVoice* voice : voiceSlots) {
        if (voice->isActive())
            voice->stop();
    }
}
