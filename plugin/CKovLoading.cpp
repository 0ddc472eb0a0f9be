// What the processor shows of the load controller's work, and the saved
// state it forwards.
#include "plugin/CKov.h"

// Message thread: the editor waits its delay before it shows the overlay.
void CKov::loadRequested()
{
    withEditor([](CKovEditorLink& link) { link.showLoadingOverlay(kLoadingOverlayDelayMs); });
}

// Message thread.
void CKov::loadColourKnown(juce::Colour colour)
{
    withEditor([colour](CKovEditorLink& link) { link.setOverlayColour(colour); });
}

// Message thread.
void CKov::loadEnded(const InstrumentLoader::Outcome& outcome)
{
    withEditor([&outcome](CKovEditorLink& link) {
        link.hideLoadingOverlay();
        if (outcome.succeeded)
            link.instrumentLoaded(outcome.panel);
    });
    if (outcome.succeeded) {
        updateHostDisplay();
        return;
    }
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

// Loader thread.
void CKov::locateMissingSample(const std::string& missingPath, char replacementPath[512])
{
    missingSamples->answer(missingPath, replacementPath);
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

// Any host thread but the audio thread.
void CKov::getStateInformation(juce::MemoryBlock& destination)
{
    loads.saveState(destination);
}

// Any host thread but the audio thread. The model takes the state before
// this returns, and so do the host parameters.
void CKov::setStateInformation(const void* data, int sizeInBytes)
{
    if (loads.restoreState(data, sizeInBytes))
        hostParameters.takeRestoredState();
}
