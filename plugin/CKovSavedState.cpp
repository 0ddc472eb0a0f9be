// The plug-in state a host saves with its project, and its restore.
#include "plugin/CKov.h"

#include "plugin/CKovState.h"

namespace {

std::shared_ptr<const std::string> utf8Path(const juce::String& path)
{
    return std::make_shared<const std::string>(path.toStdString());
}

} // namespace

// Any host thread. Writes the user model: what the user set, never a value a
// controller or the LFO moves for a moment, and never the engine a load may
// be rebuilding. A restored state not yet changed is returned as it came.
void CKov::getStateInformation(juce::MemoryBlock& destination)
{
    MControlInbox::View model;
    inbox.read(model);
    {
        std::lock_guard<platform::Mutex> lock(pathsMutex);
        if (!restoredBlob.isEmpty() && model.version == restoredVersion) {
            destination.append(restoredBlob.getData(), restoredBlob.getSize());
            return;
        }
    }
    const juce::String path = model.path != nullptr ? juce::String::fromUTF8(model.path->c_str()) : juce::String();
    const juce::String fullPath = path.isEmpty() ? juce::String() : juce::File(path).getFullPathName();
    CKovState::write(destination, fullPath, model.settings, model.groups, model.currentGroup);
}

// Any host thread (the message thread in practice: it queues a load). The
// model takes the state before this returns, and so do the host parameters.
void CKov::setStateInformation(const void* data, int sizeInBytes)
{
    CKovState::Parts parts = CKovState::split(data, sizeInBytes);
    if (parts.path.isEmpty())
        return;
    // The model takes the state before the load is queued: the loader may
    // settle it at once, and a save must then write the settled model, not
    // the blob. The version is the restore's own, never one read later.
    const std::uint64_t restored = restoreModel(parts.path, parts.block);
    {
        std::lock_guard<platform::Mutex> lock(pathsMutex);
        restoredBlob = juce::MemoryBlock(data, static_cast<std::size_t>(sizeInBytes));
        restoredVersion = restored;
    }
    loadInstrument(-1, parts.path, std::move(parts.block), true);
    syncParametersFromModel();
}

std::uint64_t CKov::restoreModel(const juce::String& path, const juce::MemoryBlock& stateBlock)
{
    const CKovState::Contents contents = CKovState::readWhole(stateBlock);
    if (!contents.hasSettings)
        return inbox.version();
    return inbox.restore(utf8Path(path), contents.settings, contents.hasGroups ? contents.groups.data() : nullptr,
                  static_cast<int>(contents.groups.size()), contents.currentGroup);
}

// Loader thread, processing suspended, the engine held.
bool CKov::settleModel(const juce::String& path)
{
    return inbox.settleAfterRebuild(engine, utf8Path(path), MControlInbox::namesOf(engine))
        == MControlInbox::Settled::changed;
}

// Loader thread. Lays the model over the instrument already loaded, and
// only over the one it was restored for: a load of another instrument may
// have ended (or failed) since the state arrived.
void CKov::applyStateJob(const juce::String& path, std::uint32_t request)
{
    if (shuttingDown)
        return;
    rebuildEngine(path, request, [&] {
        std::lock_guard<platform::Mutex> lock(pathsMutex);
        return loadedInstrumentPath == path && lastLoadSucceeded.load();
    });
}
