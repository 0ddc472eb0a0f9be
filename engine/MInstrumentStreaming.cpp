/*
 * refillStreams returns without work while disk streaming is off or the instrument is suspended.
 */
#include "engine/MInstrument.h"

void MInstrument::refillStreams()
{
    if (settings.diskStreaming == 0 || suspended)
        return;
}
