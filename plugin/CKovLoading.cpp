#include "plugin/CKov.h"

#include "plugin/InstrumentFolder.h"
#include "plugin/MessageThreadHandOff.h"


// Message thread.
void CKov::loadInstrument(int index, juce::String path, juce::MemoryBlock stateBlock, bool applyToCurrent)
{
    if (shuttingDown)
        return;
    if (index < 0 || index >= instrumentFiles.size() || path.isNotEmpty()) {
        for (int i = 0; i < instrumentFiles.size(); ++i) {
            if (kovwin::samePathName(instrumentFiles.getReference(i).getFullPathName(), path)) {
                index = i;
                break;
            }
        }
    } else {
        path = instrumentFiles.getReference(index).getFullPathName();
    }

    bool needsLoad = false;
    if (path.isNotEmpty()) {
        std::lock_guard<platform::Mutex> lock(pathsMutex);
        // A path already pending or loaded is not read again; one whose load
        // failed is retried.
        const bool pendingOrLoaded = path == requestedInstrumentPath && (isLoading || path == loadedInstrumentPath);
        needsLoad = !pendingOrLoaded;
    }

    if (needsLoad) {
        std::uint32_t request = 0;
        {
            std::lock_guard<platform::Mutex> lock(pathsMutex);
            requestedInstrumentPath = path;
            request = ++latestLoadRequest;
            isLoading = true;
        }
        // Changes from now on are laid over the new instrument.
        inbox.beginLoad();
        // Only an open editor shows the colour: without one (a host creating
        // the processor, a program change) the header is not read on this
        // thread at all.
        if (hasAttachedEditor()) {
            std::string unused;
            const auto colour = static_cast<juce::uint32>(engine.readHeader(path.toStdString(), unused, false));
            withEditor([colour](CKovEditorLink& link) {
                link.setOverlayColour(juce::Colour(colour));
                link.showLoadingOverlay(kLoadingOverlayDelayMs);
            });
        }
        // Jobs not yet started are dropped. A running job is left to finish
        // without waiting for it: the loader runs one job at a time anyway,
        // and the running job may itself be waiting for this thread.
        loader.dropPending();
        loader.add([this, path, index, request] { loadInstrumentJob(path, index, request); });
    } else if (applyToCurrent && !stateBlock.isEmpty()) {
        // The instrument is loaded or loading already: a state job lays the
        // model over it after whatever runs now.
        const std::uint32_t request = latestLoadRequest.load();
        loader.add([this, path, request] { applyStateJob(path, request); });
    }
}

// Loader thread.
void CKov::loadInstrumentJob(const juce::String& path, int index, std::uint32_t request)
{
    if (shuttingDown)
        return;
    const bool showCursor = hasAttachedEditor();
    if (showCursor)
        postToMessageThread([](CKov&) { juce::MouseCursor::showWaitCursor(); });

    std::string failureDetail;
    const bool succeeded = rebuildEngine(path, request, [&] {
        const bool loaded = engine.loadFromFile(path.toStdString());
        failureDetail = engine.lastLoadFailure().describe();
        if (loaded) {
            std::lock_guard<platform::Mutex> lock(pathsMutex);
            loadedInstrumentPath = path;
        }
        return loaded;
    });

    if (showCursor)
        postToMessageThread([](CKov&) { juce::MouseCursor::hideWaitCursor(); });

    lastLoadSucceeded = succeeded;
    if (succeeded)
        currentProgramIndex = index;
    {
        // Only the latest request ends the loading state: an older job that
        // ends while a newer one waits behind it leaves it set.
        std::lock_guard<platform::Mutex> lock(pathsMutex);
        if (request == latestLoadRequest.load())
            isLoading = false;
    }

    if (!hasAttachedEditor())
        return;
    const LoadOutcome outcome { path, succeeded, failureDetail };
    kovwin::runOnMessageThreadAndWait([line = lifeline, outcome] {
        line->run([&outcome](CKov& owner) { owner.instrumentLoadFinished(outcome); });
    }, shuttingDown);
}


// Message thread.
void CKov::instrumentLoadFinished(const LoadOutcome& outcome)
{
    withEditor([&outcome](CKovEditorLink& link) {
        link.hideLoadingOverlay();
        if (outcome.succeeded)
            link.instrumentLoaded();
    });
    if (outcome.succeeded) {
        updateHostDisplay();
        return;
    }
    lastLoadSucceeded = false;
    // Names the file this job failed on, not whatever was requested since.
    withEditor([this, &outcome](CKovEditorLink& link) {
        juce::String message = "Unable to load this instrument: " + outcome.path;
        if (!outcome.detail.empty())
            message << "\n" << juce::String::fromUTF8(outcome.detail.c_str());
        link.showAlert(productName, message);
    });
}

// Loader thread. A processor being destroyed stops the load.
bool CKov::loadProgress(float fraction, const std::string&, const std::string&)
{
    if (shuttingDown)
        return false;
    if (hasAttachedEditor())
        postToMessageThread([fraction](CKov& owner) {
            owner.withEditor([fraction](CKovEditorLink& link) { link.setLoadProgress(static_cast<double>(fraction)); });
        });
    return true;
}

// The audio thread, or the loader while processing is suspended: only raises
// flags. The render publishes the live set after its block; the editor's
// refresh follows that publication.
void CKov::activeGroupsChanged()
{
    liveGroupsChanged.store(true, std::memory_order_release);
    requestEditorRefresh();
}

void CKov::settingsApplied()
{
    requestEditorRefresh();
}
