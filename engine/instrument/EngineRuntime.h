#pragma once

// Process-wide state that every engine in the process shares: the number of
// live engines, the lookup tables, the random generator of zone choice and
// the disk-streaming thread (engines register with it in StreamingThread.h).

// Called by each engine's constructor after registering itself. The first
// engine of the process builds the tables, seeds the random generator and
// starts the streaming thread.
void startEngineRuntime();
// Called by each engine's destructor after unregistering itself; the last
// engine stops the streaming thread.
void stopEngineRuntime();
// Live engines in the process.
int engineInstanceCount();
