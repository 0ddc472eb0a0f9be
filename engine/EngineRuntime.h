#pragma once

class TakThreadClient;

// Process-wide state that every engine in the process shares: the number of
// live engines, the lookup tables, the random generator of zone choice and
// the registry of engines that the disk-streaming thread serves.

// Called by each engine's constructor after registering itself. The first
// engine of the process builds the tables and seeds the random generator.
void startEngineRuntime();
// Called by each engine's destructor after unregistering itself.
void stopEngineRuntime();
// Live engines in the process.
int engineInstanceCount();

// The streaming thread's registry: engines in registration order.
void registerThreadClient(TakThreadClient* client);
// Removes the first equal entry; the others keep their order.
void unregisterThreadClient(TakThreadClient* client);
int registeredThreadClientCount();
