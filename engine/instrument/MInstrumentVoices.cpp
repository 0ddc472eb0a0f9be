/*
 * Thin wrappers that feed the instrument's settings and state into its voice pool. The pool's
 * format comes from polyphony, disk streaming, sample width, preload frames and the stream's
 * channel count. Allocation and the all-release both depend on the suspended flag, and release
 * lookups pass the pedal state.
 */
#include "engine/instrument/MInstrument.h"

MVoicePool::Format MInstrument::voiceFormat(int streamChannels) const
{
    return {instrumentSettings.polyphony, instrumentSettings.diskStreaming != 0,
            instrumentSettings.sixteenBitSamples != 0, instrumentSettings.preloadFrames, streamChannels};
}

MVoicePool::Format MInstrument::emptyInstrumentVoiceFormat() const
{
    MVoicePool::Format format = voiceFormat(1);
    // An empty instrument gets one channel and the smallest buffer, whatever the preload setting
    // says.
    format.preloadFrames = MDSVoice::kMinBufferFrames;
    return format;
}

void MInstrument::createVoices(int streamChannels)
{
    // A file may ask for no voices; the pool says how many it built.
    instrumentSettings.polyphony = voicePool.create(voiceFormat(streamChannels), loadAbandon);
}

void MInstrument::deleteVoices()
{
    voicePool.clear();
}

void MInstrument::stopAllVoices()
{
    voicePool.stopAll();
}

MVoice* MInstrument::allocateVoice()
{
    return voicePool.allocate(instrumentSettings.voiceMode, !suspended);
}

MVoice* MInstrument::findVoiceToRelease(std::uint8_t note, std::uint8_t channel)
{
    return voicePool.findToRelease(note, channel, pedalDown);
}

void MInstrument::chokeVoices(int chokeGroup)
{
    voicePool.choke(chokeGroup);
}

void MInstrument::releaseAllVoices(bool onlySustained, bool fast)
{
    // While suspended, nothing is released; allocateVoice likewise passes !suspended to the pool.
    if (suspended)
        return;
    voicePool.releaseAll(onlySustained, fast);
}
