// What the processor hears of the loader's work, and the saved state it
// forwards.
#include "plugin/CKov.h"

// Message thread.
void CKov::modelSettled(InstrumentLoader::Chooser chooser)
{
    hostParameters.syncFromModel(chooser == InstrumentLoader::Chooser::user ? HostParameterSync::Cause::userChoice
                                                                            : HostParameterSync::Cause::load);
}

// Message thread.
void CKov::loadSucceeded()
{
    if (hasAttachedEditor())
        updateHostDisplay();
}

// Loader thread. A processor being destroyed stops the load.
bool CKov::loadProgress(float fraction, const std::string&, const std::string&)
{
    if (shuttingDown)
        return false;
    loads.reportProgress(static_cast<double>(fraction));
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
    editorRefresh.raise();
}

void CKov::settingsApplied()
{
    editorRefresh.raise();
}

// Any host thread but the audio thread.
void CKov::getStateInformation(juce::MemoryBlock& destination)
{
    project.save(destination);
}

// Any host thread but the audio thread. The model takes the state before
// this returns, and so do the host parameters.
void CKov::setStateInformation(const void* data, int sizeInBytes)
{
    const bool restored = project.restore(data, sizeInBytes, [this](const juce::String& path, bool laysRecord) {
        loads.requestRestored(path, laysRecord);
    });
    if (restored)
        hostParameters.takeRestoredState();
}
