#include "engine/instrument/MInstrument.h"

// Streaming thread. Holds the engine's service gate for the whole pass, so a
// load that starts meanwhile waits only for this pass; while a load runs the
// pass does nothing, and once the engine is suspended (destruction) it stops
// before the next voice.
void MInstrument::refillStreams()
{
    streamGate.serveUnlessLoading([this] {
        if (instrumentSettings.diskStreaming == 0 || suspended)
            return;
        for (MDSVoice* voice : voicePool.streamingVoices()) {
            // An engine being destroyed waits for this pass: on a slow disk
            // each voice's fills may take seconds.
            if (suspended)
                return;
            voice->serviceStream();
        }
    });
}
