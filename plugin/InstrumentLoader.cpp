#include "plugin/InstrumentLoader.h"

#include "plugin/MessageThreadHandOff.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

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

std::shared_ptr<const std::string> InstrumentLoader::utf8Path(const juce::String& path)
{
    return std::make_shared<const std::string>(path.toStdString());
}

InstrumentLoader::InstrumentLoader(Owner& processor, MInstrument& instrument, UserModel& model,
                                   const CurrentInstrumentLibrary& instruments, const std::atomic<bool>& stopping)
    : owner(processor)
    , engine(instrument)
    , userModel(model)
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
    juce::MessageManager::callAsync([line = lifeline, fn = std::forward<Function>(fn)] {
        line->run([&fn](InstrumentLoader& self) { fn(self.owner); });
    });
}

void InstrumentLoader::request(int index, juce::String path, bool layState)
{
    queueLoad(index, std::move(path), layState, Origin::choice);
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

void InstrumentLoader::queueLoad(int index, juce::String path, bool layState, Origin origin)
{
    if (shuttingDown)
        return;
    const auto listed = library.get();
    // The program index follows from the path when the load ends.
    if (path.isEmpty() && index >= 0 && index < listed->size())
        path = listed->file(index).getFullPathName();
    if (path.isEmpty())
        return;

    bool queuedLoad = false;
    {
        // The number is taken and its job queued under one lock: a later
        // request's job always comes after an earlier one's, and drops it
        // when it has not started.
        std::lock_guard<platform::Mutex> lock(pathsMutex);
        if (origin != Origin::editorReload)
            reloadKeepingRestoredState = 0;
        // Even when it loads nothing (the instrument chosen plays already),
        // saves write the model from now on.
        if (origin == Origin::choice)
            restoredBlob.reset();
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
            jobs.add([this, path, number] { loadJob(path, number); });
            queuedLoad = true;
            if (origin == Origin::editorReload)
                reloadKeepingRestoredState = number;
        } else if (layState) {
            const std::uint32_t number = latestLoadRequest.load();
            jobs.add([this, path, number] { stateJob(path, number); });
        }
    }

    if (!queuedLoad || !owner.hasOpenEditor())
        return;
    if (juce::MessageManager::existsAndIsCurrentThread())
        owner.loadRequested();
    else
        postToOwner([](Owner& processor) { processor.loadRequested(); });
}

// Loader thread.
void InstrumentLoader::loadJob(const juce::String& path, std::uint32_t request)
{
    if (shuttingDown)
        return;
    const bool showCursor = owner.hasOpenEditor();
    if (showCursor) {
        // Read here, not by the requesting thread, which never waits on the
        // disk; only an open editor shows it.
        std::string unused;
        const auto colour = juce::Colour(static_cast<juce::uint32>(engine.readHeader(path.toStdString(), unused, false)));
        postToOwner([colour](Owner& processor) {
            processor.loadColourKnown(colour);
            juce::MouseCursor::showWaitCursor();
        });
    }

    std::string failureDetail;
    std::shared_ptr<const PanelDescription> description;
    const bool succeeded = rebuildEngine(path, request, [&] {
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

    if (showCursor)
        postToOwner([](Owner&) { juce::MouseCursor::hideWaitCursor(); });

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

    if (!owner.hasOpenEditor())
        return;
    const Outcome outcome { path, succeeded, failureDetail, description };
    kovwin::runOnMessageThreadAndWait([line = lifeline, outcome] {
        line->run([&outcome](InstrumentLoader& self) { self.owner.loadEnded(outcome); });
    }, shuttingDown);
}

// Loader thread. Lays the model over the instrument already loaded, and
// only over the one it was restored for: a load of another instrument may
// have ended (or failed) since the state arrived.
void InstrumentLoader::stateJob(const juce::String& path, std::uint32_t request)
{
    if (shuttingDown)
        return;
    rebuildEngine(path, request, [&] {
        std::lock_guard<platform::Mutex> lock(pathsMutex);
        return loadedInstrumentPath == path && succeededLast.load();
    });
}

template <typename Change>
bool InstrumentLoader::rebuildEngine(const juce::String& path, std::uint32_t request, Change&& change)
{
    owner.suspendAudio(true);
    bool changed = false;
    bool modelChanged = false;
    {
        std::unique_lock<platform::Mutex> rebuild(rebuildMutex);
        changed = change();
        // A later request replaces this instrument: the model waits for it.
        if (changed && request == latestLoadRequest.load()) {
            std::uint64_t settledFrom = 0;
            const auto settled
                = userModel.settleAfterRebuild(engine, utf8Path(path), UserModel::namesOf(engine), &settledFrom);
            modelChanged = settled == UserModel::Settled::changed;
            if (settled != UserModel::Settled::waiting)
                keepRestoredStateThroughReload(request, settledFrom);
        }
        endRebuild(rebuild);
    }
    owner.suspendAudio(false);
    // Only when the values moved.
    if (modelChanged && !shuttingDown)
        postToOwner([](Owner& processor) { processor.modelSettled(); });
    return changed;
}

// A kept blob outlives the settle of the editor's reload only when nothing
// changed the model between the restore and the settle: then the settled
// version is the blob's. A user's write before the settle has already moved
// the version, and one after it moves it again, so either ends the blob.
void InstrumentLoader::keepRestoredStateThroughReload(std::uint32_t request, std::uint64_t settledFrom)
{
    std::lock_guard<platform::Mutex> lock(pathsMutex);
    if (request != reloadKeepingRestoredState)
        return;
    reloadKeepingRestoredState = 0;
    if (!restoredBlob.isEmpty() && restoredVersion == settledFrom)
        restoredVersion = settledFrom + 1;
}

void InstrumentLoader::setSampleRate(double sampleRate)
{
    requestedSampleRate = sampleRate;
    ++sampleRateRequests;
    std::unique_lock<platform::Mutex> lock(rebuildMutex, std::try_to_lock);
    if (lock.owns_lock())
        applyRequestedSampleRate();
}

void InstrumentLoader::releaseVoices()
{
    std::unique_lock<platform::Mutex> lock(rebuildMutex, std::try_to_lock);
    if (lock.owns_lock())
        engine.releaseAllVoices(false, false);
}

// Holding rebuildMutex.
void InstrumentLoader::applyRequestedSampleRate()
{
    const std::uint32_t request = sampleRateRequests.load();
    engine.setSampleRate(static_cast<float>(requestedSampleRate.load()));
    sampleRateApplied = request;
}

// Loader thread: lets go of the engine, then applies a rate that a host
// thread requested meanwhile and could not apply itself.
void InstrumentLoader::endRebuild(std::unique_lock<platform::Mutex>& lock)
{
    lock.unlock();
    while (sampleRateApplied.load() != sampleRateRequests.load()) {
        std::lock_guard<platform::Mutex> relock(rebuildMutex);
        applyRequestedSampleRate();
    }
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
