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
    , stamps(parameters.size())
{
}

// On the audio thread (a block's parameter changes, which the VST3 wrapper
// applies inside its process call) without waiting: the model's lock may be
// held by the loader or the editor.
void HostParameterSync::userChanged(int index, const control::ParameterRow& row, int groupIndex, std::uint32_t bits)
{
    if (platform::isRealtimeThread())
        userModel.writeFromAudio(index, bits);
    else
        userModel.write(row.field, groupIndex, bits);
    if (index >= 0)
        stamps.userWrote(static_cast<std::size_t>(index));
    editorRefresh.raise();
}

// JUCE walks the processor's listener list without the processor's lock to
// announce a change, while the VST3 wrapper adds and removes its listener on
// the host's thread (connecting the controller, tearing down). So the
// announcement is made on the host's thread (kovwin::ThreadRole::hostMessage),
// or else by the audio thread at the start of its next block: the host runs
// no block while it connects or tears down.
void HostParameterSync::syncFromModel(Cause cause)
{
    takeAll();
    if (kovwin::currentThreadRole() == kovwin::ThreadRole::hostMessage)
        announce(cause);
    else
        announcementsWanted.fetch_or(announcedBit(cause), std::memory_order_acq_rel);
}

void HostParameterSync::announceIfWanted()
{
    const int wanted = announcementsWanted.exchange(0, std::memory_order_acq_rel);
    if (wanted != 0)
        announce((wanted & announcedBit(Cause::userChoice)) != 0 ? Cause::userChoice : Cause::load);
}

// The wrapper takes a program change as "every value may have moved": the
// host re-reads them all, none of them an edit of the user's. A change of
// the state besides the parameters is the user's: the host hears the
// program as the user's edit and marks its project changed.
void HostParameterSync::announce(Cause cause)
{
    processor.updateHostDisplay(juce::AudioProcessor::ChangeDetails()
                                    .withProgramChanged(true)
                                    .withNonParameterStateChanged(cause == Cause::userChoice));
}

void HostParameterSync::takeRestoredState()
{
    takeAll();
}

void HostParameterSync::takeAll()
{
    if (kovwin::onMessageThread())
        edits.endAll();
    {
        std::lock_guard<platform::Mutex> lock(syncMutex);
        std::vector<std::size_t> all(parameters.size());
        for (std::size_t i = 0; i < all.size(); ++i)
            all[i] = i;
        settle(std::move(all), CKovModelBound::Telling::nobody);
    }
    editorRefresh.raise();
}

void HostParameterSync::takeFromModel(const std::vector<int>& indexes)
{
    std::vector<std::size_t> chosen;
    chosen.reserve(indexes.size());
    for (const int index : indexes)
        if (index >= 0 && index < size())
            chosen.push_back(static_cast<std::size_t>(index));
    std::lock_guard<platform::Mutex> lock(syncMutex);
    settle(std::move(chosen), CKovModelBound::Telling::host);
}

void HostParameterSync::settle(std::vector<std::size_t> indexes, CKovModelBound::Telling telling)
{
    UserModel::View view;
    stamps.settle(
        std::move(indexes), [&] { userModel.read(view); },
        [&](std::size_t index) { parameters[index]->takeFromModel(view, telling); });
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
