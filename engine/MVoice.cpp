/*
 * stop clears the active, fast-release and stolen flags; cancelPending clears the stolen flag and
 * the pending zone.
 */
#include "engine/MVoice.h"

void MVoice::stop()
{
    active = false;
    fastRelease = false;
    if (stolen)
        stolen = false;
}

void MVoice::cancelPending()
{
    stolen = false;
    pendingZone = nullptr;
}
