#include "engine/instrument/MInstrument.h"

// Streaming thread. Holds the engine's service gate for the whole pass, so a
// load that starts meanwhile waits only for this pass; while a load runs the
// pass does nothing.
void MInstrument::refillStreams()
{
    streamGate.serveUnlessLoading([this] {
        if (instrumentSettings.diskStreaming == 0 || suspended)
            return;
        for (MDSVoice* voice : voicePool.streamingVoices())
            voice->serviceStream();
    });
}
