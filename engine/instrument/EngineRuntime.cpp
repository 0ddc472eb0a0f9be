#include "engine/instrument/EngineRuntime.h"

#include <ctime>
#include <mutex>

#include "engine/dsp/Tables.h"
#include "engine/streaming/StreamingThread.h"
#include "platform/Random.h"
#include "platform/Thread.h"

namespace {

// Function-local statics: engines may be created from static constructors of
// other modules' objects, before this file's globals would be initialised.
struct Runtime {
    platform::Mutex lock;  // guards the count and the thread's start and stop
    int instances = 0;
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
    if (++r.instances == 1) {
        buildLookupTables();
        platform::seedRandomOnce(static_cast<std::uint64_t>(std::time(nullptr)));
        startStreamingThread();
    }
}

void stopEngineRuntime()
{
    Runtime& r = runtime();
    std::lock_guard<platform::Mutex> hold(r.lock);
    if (r.instances > 0 && --r.instances == 0)
        stopStreamingThread();
}

int engineInstanceCount()
{
    Runtime& r = runtime();
    std::lock_guard<platform::Mutex> hold(r.lock);
    return r.instances;
}
