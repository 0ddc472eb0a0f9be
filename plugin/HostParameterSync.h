#pragma once

#include "engine/control/UserModel.h"
#include "engine/control/ParameterTable.h"
#include "plugin/CKovParameters.h"
#include "plugin/EditorRefreshRequest.h"
#include "plugin/PanelEdits.h"
#include "plugin/ParameterFollow.h"

#include "platform/Thread.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <vector>

// The host parameters and the user model kept in step. A user's change of a
// parameter (the host's automation, a host's control) goes into the model; a
// change of the model behind the parameters' backs (a restore, a load, the
// panel) reaches the parameters without being written back. The panel's own
// edits reach the host as gestures through PanelEdits, which this holds.
//
// After a load the parameters take the model's values at once where the
// calling thread is the host's own (kovwin::ThreadRole::hostMessage); elsewhere
// the audio thread sets them at the start of its next block
// (ParameterFollow says why).
class HostParameterSync {
public:
    // The processor's constructor: adds the host parameters to processor's
    // parameter tree, which owns them, in host order. Every change of the
    // model's values made here raises editorRefresh.
    HostParameterSync(juce::AudioProcessor& processor, UserModel& userModel, EditorRefreshRequest& editorRefresh);
    HostParameterSync(const HostParameterSync&) = delete;
    HostParameterSync& operator=(const HostParameterSync&) = delete;

    // [any] The audio thread included: a user set host parameter index
    // (host order) to bits of row's field (in group groupIndex, -1 for the
    // settings block). A load's value waiting for the audio thread no longer
    // lands over it; the model takes it (on the audio thread wait-free,
    // elsewhere under the model's short lock); an open editor is asked to
    // show it. No allocation.
    void userChanged(int index, const control::ParameterRow& row, int groupIndex, std::uint32_t bits);

    // The message thread, or the thread that restores a state: every host
    // parameter takes the user model's value (without writing it back), and
    // a load's values still waiting for the audio thread are dropped. Ends
    // every panel edit first when called on the message thread: the model's
    // new values are not the user's moves.
    void syncFromModel();
    // The message thread, or the thread that restores a state: the host
    // parameters at these indexes (host order) take the user model's value
    // in the same way; the host hears only of those whose value changed.
    void takeFromModel(const std::vector<int>& indexes);
    // [any] but the audio thread: the host parameters' values from the
    // model, for the audio thread to set at the start of its next block.
    void publishFollow();
    // Message thread (checked), after a load changed the model: the panel's edits end
    // and the parameters take the model's values, here when this is the
    // host's thread and otherwise from the audio thread.
    void modelSettled();
    // [audio] At the start of a block: the values publishFollow left.
    void applyFollow();

    // The panel's edits of host parameters, as gestures (PanelEdits says on
    // which threads).
    PanelEdits& panelEdits() { return edits; }
    // As PanelEdits (which alone calls them): the message thread, or a host's
    // thread that holds the message manager's lock. The host hears a gesture
    // on parameter index begin or end. Indexes outside [0, size()) are
    // ignored.
    int size() const { return static_cast<int>(parameters.size()); }
    void beginGesture(int index);
    void endGesture(int index);

private:
    juce::AudioProcessorParameter* hostParameter(int index) const;

    juce::AudioProcessor& processor;
    UserModel& userModel;
    EditorRefreshRequest& editorRefresh;
    // In host order; owned by the processor's parameter tree.
    const std::vector<CKovModelBound*> parameters;
    // Held while the parameters take the model's values (a restore's thread,
    // the message thread) and while a load's values are published for the
    // audio thread. Each reads the model under it, and a direct sync drops
    // what is published, so what the parameters show last is the newest
    // model. Nobody waits for another thread while holding it.
    platform::Mutex syncMutex;
    // A load's values for the parameters, set by the audio thread.
    ParameterFollow follow;
    PanelEdits edits { *this };
};
