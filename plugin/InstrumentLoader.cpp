#include "plugin/InstrumentLoader.h"

#include "plugin/HostThread.h"
#include "plugin/MessageThreadRule.h"

#include <juce_events/juce_events.h>

namespace {

// Loader thread, processing suspended: what the panel builder needs of the
// instrument just loaded, copied out of the engine.
std::shared_ptr<const PanelDescription> describePanel(const MInstrument& engine)
{
    auto description = std::make_shared<PanelDescription>();
    description->layoutXml = engine.layoutXml();
    if (engine.imageData() != nullptr && engine.imageLength() > 0)
        description->picture.assign(engine.imageData(), engine.imageData() + engine.imageLength());
    description->colour = static_cast<std::uint32_t>(engine.settings().backgroundColour);
    return description;
}

} // namespace

InstrumentLoader::InstrumentLoader(Owner& processor, MInstrument& instrument, EngineAccess& access, UserModel& model,
                                   ProjectState& projectState, const CurrentInstrumentLibrary& instruments,
                                   const std::atomic<bool>& stopping)
    : owner(processor)
    , engine(instrument)
    , engineAccess(access)
    , userModel(model)
    , project(projectState)
    , library(instruments)
    , shuttingDown(stopping)
    , lifeline(kovwin::Lifeline<InstrumentLoader>::create(*this))
{
}

void InstrumentLoader::stop()
{
    lifeline->sever();
    jobs.stop();
}

template <typename Function>
void InstrumentLoader::postToOwner(Function&& fn)
{
    kovwin::postThroughLifeline(lifeline, [fn = std::forward<Function>(fn)](InstrumentLoader& self) { fn(self.owner); });
}

void InstrumentLoader::addListener(std::shared_ptr<LoadListener> listener)
{
    std::lock_guard<platform::Mutex> lock(listenersMutex);
    listeners.push_back(std::move(listener));
}

void InstrumentLoader::removeListener(const LoadListener* listener)
{
    std::shared_ptr<LoadListener> removed;
    std::lock_guard<platform::Mutex> lock(listenersMutex);
    for (auto it = listeners.begin(); it != listeners.end(); ++it) {
        if (it->get() == listener) {
            removed = std::move(*it);
            listeners.erase(it);
            return;
        }
    }
}

std::vector<std::shared_ptr<LoadListener>> InstrumentLoader::listenersNow() const
{
    std::lock_guard<platform::Mutex> lock(listenersMutex);
    return listeners;
}

template <typename Event>
void InstrumentLoader::tellListenersNow(Event&& event) const
{
    for (const auto& listener : listenersNow())
        event(*listener);
}

// The listeners registered when the message thread delivers it hear it;
// nothing reaches them once this loader is stopped.
template <typename Event>
void InstrumentLoader::postToListeners(Event&& event)
{
    kovwin::postThroughLifeline(lifeline,
                                [event = std::forward<Event>(event)](InstrumentLoader& self) { self.tellListenersNow(event); });
}

void InstrumentLoader::reportProgress(double fraction)
{
    postToListeners([fraction](LoadListener& listener) { listener.loadProgress(fraction); });
}

void InstrumentLoader::tellSampleMissing(const juce::String& fileName)
{
    kovwin::expectMessageThread("InstrumentLoader::tellSampleMissing");
    tellListenersNow([&fileName](LoadListener& listener) { listener.sampleMissing(fileName); });
}

void InstrumentLoader::request(int index, juce::String path, Chooser chooser)
{
    queueLoad(index, std::move(path), false, chooser == Chooser::user ? Origin::userChoice : Origin::hostChoice);
}

void InstrumentLoader::requestRestored(juce::String path, bool laysRecord)
{
    queueLoad(-1, std::move(path), laysRecord, Origin::restoredState);
}

void InstrumentLoader::reloadLastGood()
{
    queueLoad(-1, loadedPath(), false, Origin::editorReload);
}

void InstrumentLoader::libraryReplaced()
{
    std::lock_guard<platform::Mutex> lock(pathsMutex);
    programIndex = -1;
}

void InstrumentLoader::queueLoad(int index, juce::String path, bool laysRecord, Origin origin)
{
    if (shuttingDown)
        return;
    const auto listed = library.get();
    // The program index follows from the path when the load ends.
    if (path.isEmpty() && index >= 0 && index < listed->size())
        path = listed->file(index).getFullPathName();
    if (path.isEmpty())
        return;
    // Even when it loads nothing (the instrument chosen plays already),
    // saves write the model from now on. Told before the request lock: a
    // restore takes that lock under the project's.
    if (origin == Origin::hostChoice || origin == Origin::userChoice)
        project.choiceMade();

    bool queuedLoad = false;
    {
        // The number is taken and its job queued under one lock: a later
        // request's job always comes after an earlier one's, and drops it
        // when it has not started.
        std::lock_guard<platform::Mutex> lock(pathsMutex);
        // A path already pending or loaded is not read again; one whose load
        // failed is retried.
        const bool pendingOrLoaded = path == requestedInstrumentPath && (loading || path == loadedInstrumentPath);
        if (!pendingOrLoaded) {
            requestedInstrumentPath = path;
            const std::uint32_t number = ++latestLoadRequest;
            loading = true;
            // Changes from now on are laid over the new instrument.
            userModel.beginLoad();
            // A running job is left to finish without waiting for it: it may
            // itself be waiting for this thread.
            jobs.dropPending();
            jobs.add([this, path, number, origin] { loadJob(path, number, origin); });
            queuedLoad = true;
        } else if (laysRecord) {
            const std::uint32_t number = latestLoadRequest.load();
            jobs.add([this, path, number] { stateJob(path, number); });
        }
    }

    if (!queuedLoad)
        return;
    const auto requested = [](LoadListener& listener) { listener.loadRequested(); };
    if (kovwin::onMessageThread())
        tellListenersNow(requested);
    else
        postToListeners(requested);
}

// Loader thread.
void InstrumentLoader::loadJob(const juce::String& path, std::uint32_t request, Origin origin)
{
    if (shuttingDown)
        return;
    tellListenersNow([&path](LoadListener& listener) { listener.loadStarting(path); });

    std::string failureDetail;
    std::shared_ptr<const PanelDescription> description;
    const bool succeeded = rebuildEngine(path, request, origin, [&] {
        const bool loaded = engine.loadFromFile(path.toStdString());
        failureDetail = engine.lastLoadFailure().describe();
        if (loaded) {
            // Copied while processing is suspended and published with the
            // path: the editor builds its panel from the copy while later
            // loads rebuild the engine.
            description = describePanel(engine);
            std::lock_guard<platform::Mutex> lock(pathsMutex);
            loadedInstrumentPath = path;
            std::atomic_store(&loadedPanel, description);
        }
        return loaded;
    });

    {
        std::lock_guard<platform::Mutex> lock(pathsMutex);
        succeededLast = succeeded;
        // The index in the library in place now: a rescan may have replaced
        // the one the request was made from.
        if (succeeded)
            programIndex = library.get()->indexOf(path);
        // Only the latest request ends the loading state: an older job that
        // ends while a newer one waits behind it leaves it set.
        if (request == latestLoadRequest.load())
            loading = false;
    }

    // Posted: the loader never waits for the message thread, which may be
    // a host's thread that is waiting for this one.
    if (succeeded)
        postToOwner([](Owner& processor) { processor.loadSucceeded(); });
    LoadOutcome outcome { path, succeeded, failureDetail, description };
    postToListeners([outcome = std::move(outcome)](LoadListener& listener) {
        if (outcome.succeeded)
            listener.loadFinished(outcome);
        else
            listener.loadFailed(outcome);
    });
}

// Loader thread. Lays the model over the instrument already loaded, and
// only over the one it was restored for: a load of another instrument may
// have ended (or failed) since the state arrived.
void InstrumentLoader::stateJob(const juce::String& path, std::uint32_t request)
{
    if (shuttingDown)
        return;
    rebuildEngine(path, request, Origin::restoredState, [&] {
        std::lock_guard<platform::Mutex> lock(pathsMutex);
        return loadedInstrumentPath == path && succeededLast.load();
    });
}

template <typename Change>
bool InstrumentLoader::rebuildEngine(const juce::String& path, std::uint32_t request, Origin origin, Change&& change)
{
    owner.suspendAudio(true);
    bool modelChanged = false;
    const bool changed = engineAccess.hold([&](MInstrument&) {
        const bool rebuilt = change();
        // A later request replaces this instrument: the model waits for it.
        if (rebuilt)
            modelChanged = project.settle(engine, path, origin == Origin::editorReload,
                                          [&] { return request == latestLoadRequest.load(); })
                == UserModel::Settled::changed;
        return rebuilt;
    });
    owner.suspendAudio(false);
    // Only when the values moved, or the user chose what now plays.
    const bool userChose = changed && origin == Origin::userChoice && request == latestLoadRequest.load();
    if ((modelChanged || userChose) && !shuttingDown)
        postToOwner([userChose](Owner& processor) {
            processor.modelSettled(userChose ? Chooser::user : Chooser::host);
        });
    return changed;
}

juce::String InstrumentLoader::loadedPath() const
{
    std::lock_guard<platform::Mutex> lock(pathsMutex);
    return loadedInstrumentPath;
}

juce::String InstrumentLoader::requestedPath() const
{
    std::lock_guard<platform::Mutex> lock(pathsMutex);
    return requestedInstrumentPath;
}
