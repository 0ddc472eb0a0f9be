#include "plugin/ProjectState.h"

#include "engine/instrument/MInstrument.h"
#include "plugin/CKovState.h"

#include <memory>
#include <mutex>
#include <string>

ProjectState::ProjectState(UserModel& model)
    : userModel(model)
{
}

// Writes the user model: what the user set, never a value a controller or
// the LFO moves for a moment, and never the engine a load may be
// rebuilding.
void ProjectState::save(juce::MemoryBlock& destination) const
{
    UserModel::View view;
    userModel.read(view);
    {
        std::lock_guard<platform::Mutex> hold(lock);
        if (!keptRecord.isEmpty() && view.editMark == keptEditMark) {
            destination.append(keptRecord.getData(), keptRecord.getSize());
            return;
        }
    }
    const juce::String path = view.path != nullptr ? juce::String::fromUTF8(view.path->c_str()) : juce::String();
    const juce::String fullPath = path.isEmpty() ? juce::String() : juce::File(path).getFullPathName();
    CKovState::write(destination, fullPath, view.settings, view.groups, view.currentGroup);
}

ProjectState::Restored ProjectState::restore(const void* data, int sizeInBytes)
{
    CKovState::Parts parts = CKovState::split(data, sizeInBytes);
    if (parts.path.isEmpty())
        return {};
    const CKovState::Contents contents = CKovState::readWhole(parts.block);
    auto path = std::make_shared<const std::string>(parts.path.toStdString());
    juce::MemoryBlock blob(data, static_cast<std::size_t>(sizeInBytes));

    std::lock_guard<platform::Mutex> hold(lock);
    // The model takes the record before its load is asked for: the loader
    // may settle it at once, and a save must then write the settled model.
    keptEditMark = !contents.hasSettings
        ? userModel.editMark()
        : userModel.restore(std::move(path), contents.settings, contents.hasGroups ? contents.groups.data() : nullptr,
                            static_cast<int>(contents.groups.size()), contents.currentGroup);
    if (contents.hasSettings) {
        layPending = true;
        layGroups = contents.hasGroups;
    }
    keptRecord.swapWith(blob);
    return { parts.path, !parts.block.isEmpty() };
}

void ProjectState::choiceMade()
{
    juce::MemoryBlock ended;
    std::lock_guard<platform::Mutex> hold(lock);
    keptRecord.swapWith(ended);
}

UserModel::Settled ProjectState::settle(MInstrument& engine, const juce::String& loadedPath, bool keepsRecord)
{
    const std::string path = loadedPath.toStdString();
    UserModel::View restored;
    juce::MemoryBlock ended;
    std::lock_guard<platform::Mutex> hold(lock);
    userModel.read(restored);
    // Only over the instrument the record was restored for: a load of
    // another one may have settled since.
    if (layPending && restored.path != nullptr && *restored.path == path) {
        layPending = false;
        engine.restoreSavedState(restored.settings, layGroups ? restored.groups.data() : nullptr,
                                 static_cast<int>(restored.groups.size()), restored.currentGroup);
    }
    const auto settled = userModel.settleAfterRebuild(engine, std::make_shared<const std::string>(path),
                                                      UserModel::namesOf(engine), restored.restoreMark);
    if (settled != UserModel::Settled::waiting && !keepsRecord)
        keptRecord.swapWith(ended);
    return settled;
}
