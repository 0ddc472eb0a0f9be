/*
 * Keeps the process-wide counters in one function-local Runtime and serialises every access with
 * its mutex. The instance count gates setup: only the call that raises it from 0 to 1 builds the
 * tables and seeds the generator. The registry is a plain vector of pointers, so a client
 * registered twice is listed twice, and each unregister removes one entry.
 */
#include "engine/EngineRuntime.h"

#include <algorithm>
#include <ctime>
#include <mutex>
#include <vector>

#include "engine/Tables.h"
#include "engine/TakThreadClient.h"
#include "platform/Random.h"
#include "platform/Thread.h"

namespace {

// Function-local statics: engines may be created from static constructors of
// other modules' objects, before this file's globals would be initialised.
struct Runtime {
    platform::Mutex lock;  // guards everything below
    int instances = 0;
    std::vector<TakThreadClient*> clients;
};

Runtime& runtime()
{
    static Runtime instance;
    return instance;
}

} // namespace

void startEngineRuntime()
{
    Runtime& r = runtime();
    std::lock_guard<platform::Mutex> hold(r.lock);
    // If every engine stops, the count returns to 0, so the next start runs this setup again.
    if (++r.instances == 1) {
        buildLookupTables();
        platform::seedRandomOnce(static_cast<std::uint64_t>(std::time(nullptr)));
    }
}

void stopEngineRuntime()
{
    Runtime& r = runtime();
    std::lock_guard<platform::Mutex> hold(r.lock);
    // A stop with no live engine is ignored rather than making the count negative.
    if (r.instances > 0)
        --r.instances;
}

int engineInstanceCount()
{
    Runtime& r = runtime();
    std::lock_guard<platform::Mutex> hold(r.lock);
    return r.instances;
}

void registerThreadClient(TakThreadClient* client)
{
    Runtime& r = runtime();
    std::lock_guard<platform::Mutex> hold(r.lock);
    r.clients.push_back(client);
}

void unregisterThreadClient(TakThreadClient* client)
{
    Runtime& r = runtime();
    std::lock_guard<platform::Mutex> hold(r.lock);
    auto found = std::find(r.clients.begin(), r.clients.end(), client);
    // A client that is not registered is ignored.
    if (found != r.clients.end())
        r.clients.erase(found);
}

int registeredThreadClientCount()
{
    Runtime& r = runtime();
    std::lock_guard<platform::Mutex> hold(r.lock);
    return static_cast<int>(r.clients.size());
}
