// The plug-in state a host saves with its project, and its restore.
#include "plugin/InstrumentLoader.h"

#include "plugin/CKovState.h"

// Writes the user model: what the user set, never a value a controller or
// the LFO moves for a moment, and never the engine a load may be
// rebuilding. A restored state not yet changed is returned as it came.
void InstrumentLoader::saveState(juce::MemoryBlock& destination) const
{
    UserModel::View view;
    userModel.read(view);
    {
        std::lock_guard<platform::Mutex> lock(pathsMutex);
        if (!restoredBlob.isEmpty() && view.version == restoredVersion) {
            destination.append(restoredBlob.getData(), restoredBlob.getSize());
            return;
        }
    }
    const juce::String path = view.path != nullptr ? juce::String::fromUTF8(view.path->c_str()) : juce::String();
    const juce::String fullPath = path.isEmpty() ? juce::String() : juce::File(path).getFullPathName();
    CKovState::write(destination, fullPath, view.settings, view.groups, view.currentGroup);
}

bool InstrumentLoader::restoreState(const void* data, int sizeInBytes)
{
    CKovState::Parts parts = CKovState::split(data, sizeInBytes);
    if (parts.path.isEmpty())
        return false;
    // The model takes the state before the load is queued: the loader may
    // settle it at once, and a save must then write the settled model, not
    // the blob. The version is the restore's own, never one read later.
    const CKovState::Contents contents = CKovState::readWhole(parts.block);
    const std::uint64_t restored = !contents.hasSettings
        ? userModel.version()
        : userModel.restore(utf8Path(parts.path), contents.settings, contents.hasGroups ? contents.groups.data() : nullptr,
                        static_cast<int>(contents.groups.size()), contents.currentGroup);
    {
        std::lock_guard<platform::Mutex> lock(pathsMutex);
        restoredBlob = juce::MemoryBlock(data, static_cast<std::size_t>(sizeInBytes));
        restoredVersion = restored;
        reloadKeepingRestoredState = 0;
    }
    queueLoad(-1, parts.path, !parts.block.isEmpty(), Origin::restoredState);
    return true;
}
