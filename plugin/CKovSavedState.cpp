// The plug-in state a host saves with its project, and its restore.
#include "plugin/CKov.h"

#include "plugin/CKovState.h"

// Any host thread. Never walks groups that a load is rebuilding: during a
// rebuild, or after a failed load, it answers with the last complete
// instrument; a restored state not yet applied is returned as it came.
void CKov::getStateInformation(juce::MemoryBlock& destination)
{
    {
        std::lock_guard<std::mutex> lock(pathsMutex);
        if (!pendingState.blob.isEmpty()) {
            destination.append(pendingState.blob.getData(), pendingState.blob.getSize());
            return;
        }
    }
    {
        kovwin::RebuildGate::Entry entry(rebuildGate);
        if (entry) {
            bool complete = false;
            {
                std::lock_guard<std::mutex> lock(pathsMutex);
                complete = engineComplete;
            }
            if (complete) {
                juce::MemoryBlock live;
                writeLiveState(live);
                destination.append(live.getData(), live.getSize());
                return;
            }
        }
    }
    std::lock_guard<std::mutex> lock(pathsMutex);
    if (!lastCompleteState.isEmpty()) {
        destination.append(lastCompleteState.getData(), lastCompleteState.getSize());
        return;
    }
    // No instrument was ever completed: an empty path, the default settings.
    CKovState::write(destination, {}, MInstrumentSettings::defaults(), {}, -1);
}

// With the gate entered or closed by the caller: the engine is complete.
void CKov::writeLiveState(juce::MemoryBlock& destination)
{
    std::vector<MGroupSettings> groups;
    groups.reserve(static_cast<std::size_t>(engine.groupCount()));
    for (int i = 0; i < engine.groupCount(); ++i)
        groups.push_back(engine.groupAt(i)->settings);
    const juce::String path = getLoadedInstrumentPath();
    const juce::String fullPath = path.isEmpty() ? juce::String() : juce::File(path).getFullPathName();
    CKovState::write(destination, fullPath, engine.settings(), groups, engine.currentGroupIndex());
}

void CKov::rememberCompleteState()
{
    {
        std::lock_guard<std::mutex> lock(pathsMutex);
        if (!engineComplete)
            return;
    }
    juce::MemoryBlock state;
    writeLiveState(state);
    std::lock_guard<std::mutex> lock(pathsMutex);
    lastCompleteState = std::move(state);
}

// Any host thread (the message thread in practice: it queues a load).
void CKov::setStateInformation(const void* data, int sizeInBytes)
{
    CKovState::Parts parts = CKovState::split(data, sizeInBytes);
    if (parts.path.isEmpty())
        return;
    {
        std::lock_guard<std::mutex> lock(pathsMutex);
        pendingState.blob = juce::MemoryBlock(data, static_cast<std::size_t>(sizeInBytes));
        pendingState.afterRequest = latestLoadRequest.load();
        ++pendingState.serial;
    }
    loadInstrument(-1, parts.path, std::move(parts.block), true);
}

void CKov::applyState(const juce::MemoryBlock& stateBlock)
{
    const CKovState::Contents contents = CKovState::read(stateBlock, engine.groupCount());
    if (!contents.hasSettings)
        return;
    engine.restoreSavedState(contents.settings, contents.hasGroups ? contents.groups.data() : nullptr,
                             static_cast<int>(contents.groups.size()), contents.currentGroup);
}

// Loader thread. Lays a state over the instrument already loaded, and only
// over the one it was saved with: a load of another instrument may have
// ended (or failed) since the state arrived.
void CKov::applyStateJob(const juce::String& path, const juce::MemoryBlock& stateBlock, std::uint32_t stateSerial)
{
    if (shuttingDown)
        return;
    rebuildEngine([&] {
        {
            std::lock_guard<std::mutex> lock(pathsMutex);
            if (!engineComplete || loadedInstrumentPath != path)
                return false;
        }
        applyState(stateBlock);
        std::lock_guard<std::mutex> lock(pathsMutex);
        if (pendingState.serial == stateSerial)
            pendingState.blob.reset();
        return true;
    });
}
