#include "plugin/HostParameterSync.h"

#include "plugin/HostThread.h"
#include "plugin/MessageThreadRule.h"

#include "platform/RealtimeThread.h"

#include <mutex>

HostParameterSync::HostParameterSync(juce::AudioProcessor& owner, UserModel& model,
                                     EditorRefreshRequest& refresh)
    : processor(owner)
    , userModel(model)
    , editorRefresh(refresh)
    , parameters(addHostParameters(owner, *this))
    , follow(parameters.size())
{
}

// On the audio thread (a block's parameter changes, which the VST3 wrapper
// applies inside its process call) without waiting: the model's lock may be
// held by the loader or the editor.
void HostParameterSync::userChanged(int index, const control::ParameterRow& row, int groupIndex, std::uint32_t bits)
{
    if (index >= 0)
        follow.cancel(static_cast<std::size_t>(index));
    if (platform::isRealtimeThread())
        userModel.writeFromAudio(index, bits);
    else
        userModel.write(row.field, groupIndex, bits);
    editorRefresh.raise();
}

void HostParameterSync::syncFromModel()
{
    if (kovwin::onMessageThread())
        edits.endAll();
    std::lock_guard<platform::Mutex> lock(syncMutex);
    follow.cancelAll();
    UserModel::View view;
    userModel.read(view);
    for (auto* parameter : parameters)
        parameter->takeFromModel(view);
    editorRefresh.raise();
}

void HostParameterSync::takeFromModel(const std::vector<int>& indexes)
{
    std::lock_guard<platform::Mutex> lock(syncMutex);
    UserModel::View view;
    userModel.read(view);
    for (const int index : indexes) {
        if (index < 0 || index >= size())
            continue;
        follow.cancel(static_cast<std::size_t>(index));
        parameters[static_cast<std::size_t>(index)]->takeFromModel(view);
    }
}

void HostParameterSync::publishFollow()
{
    std::lock_guard<platform::Mutex> lock(syncMutex);
    UserModel::View view;
    userModel.read(view);
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        const float normalised = parameters[i]->normalisedFromModel(view);
        if (normalised >= 0.0f)
            follow.publish(i, normalised);
    }
    follow.announce();
    editorRefresh.raise();
}

// A parameter that tells the host walks the processor's listener list,
// which JUCE reads without the processor's lock while the VST3 wrapper adds
// and removes its listener on the host's thread. Where the message thread is
// the host's own (Windows; Linux once the host shows an editor; the
// wrapper tells, kovwin::ThreadRole::hostMessage) the parameters follow here.
// On Linux JUCE otherwise runs its messages on a thread of the wrapper's
// own: there the audio thread sets them, since the host runs no block while
// it connects or tears down the controller.
void HostParameterSync::modelSettled()
{
    kovwin::expectMessageThread("HostParameterSync::modelSettled");
    // The load's values are not the user's moves: an edit in progress ends.
    edits.endAll();
    if (kovwin::currentThreadRole() == kovwin::ThreadRole::hostMessage)
        syncFromModel();
    else
        publishFollow();
}

void HostParameterSync::applyFollow()
{
    follow.takePending([this](std::size_t index, float normalised) { parameters[index]->takeNormalised(normalised); });
}

juce::AudioProcessorParameter* HostParameterSync::hostParameter(int index) const
{
    const auto& listed = processor.getParameters();
    return index >= 0 && index < listed.size() ? listed[index] : nullptr;
}

void HostParameterSync::beginGesture(int index)
{
    kovwin::expectMessageManagerLocked("HostParameterSync::beginGesture");
    if (auto* parameter = hostParameter(index))
        parameter->beginChangeGesture();
}

void HostParameterSync::endGesture(int index)
{
    kovwin::expectMessageManagerLocked("HostParameterSync::endGesture");
    if (auto* parameter = hostParameter(index))
        parameter->endChangeGesture();
}
