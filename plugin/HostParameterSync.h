#pragma once

#include "engine/control/UserModel.h"
#include "engine/control/ParameterTable.h"
#include "plugin/CKovParameters.h"
#include "plugin/EditorRefreshRequest.h"
#include "plugin/PanelEdits.h"
#include "plugin/UserWriteStamps.h"

#include "platform/Thread.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

// The host parameters and the user model kept in step. A user's change of a
// parameter (the host's automation, a host's control) goes into the model,
// and the parameter then holds what the model holds (a switch exactly 0 or
// 1). A change of the model behind the parameters' backs (a restore, a load)
// reaches every parameter without being written back and without a word to
// the host per parameter; the host then hears once that the values changed
// (a restart of its values, and the next block's output parameter changes,
// both sent by the VST3 wrapper) and reads them from the parameters. The
// panel's own edits reach the host as gestures through PanelEdits, which
// this holds. UserWriteStamps says why a user's newer value is never covered.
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
    // settings block). The model takes it (on the audio thread wait-free,
    // elsewhere under the model's short lock); an open editor is asked to
    // show it. The caller then stores the parameter as the model holds it.
    // No allocation.
    void userChanged(int index, const control::ParameterRow& row, int groupIndex, std::uint32_t bits);

    // What moved the model behind the parameters' backs: a load, a restore
    // or a program of the host's; or the user's choice of an instrument in
    // the window, which the host also hears as the user's edit of its
    // program parameter, so that a host saves the choice (one that marks its
    // project changed only on an edit, as Qtractor) and one that records
    // automation records it, as it would the same choice made in the host.
    enum class Cause { load, userChoice };
    // The message thread, or the thread that restores a state: every host
    // parameter takes the user model's value (without writing it back), and
    // the host hears that the values changed. Ends every panel edit first
    // when called on the message thread: the model's new values are not the
    // user's moves.
    void syncFromModel(Cause cause = Cause::load);
    // The thread that restores a state, inside the host's restore: the same
    // without a word to the host, which takes the restored values from the
    // controller as it restores that (a word from another thread could reach
    // a host already tearing the plug-in down).
    void takeRestoredState();
    // [audio] At the start of a block: announces the values a sync left for
    // the audio thread to announce. Never allocates; JUCE's listener lock
    // and the wrapper's restart request are the only waits.
    void announceIfWanted();
    // The message thread, or a host thread holding the message manager's
    // lock (PanelEdits): the host parameters at these indexes (host order)
    // take the user model's value as the user's edit; the host hears only of
    // those whose value changed.
    void takeFromModel(const std::vector<int>& indexes);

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
    void takeAll();
    void announce(Cause cause);
    // Holding syncMutex.
    void settle(std::vector<std::size_t> indexes, CKovModelBound::Telling telling);

    juce::AudioProcessor& processor;
    UserModel& userModel;
    EditorRefreshRequest& editorRefresh;
    // In host order; owned by the processor's parameter tree.
    const std::vector<CKovModelBound*> parameters;
    // One taker of the model's values at a time (a restore's thread, the
    // message thread), so the values stored last are those of the newest
    // model. Nobody waits for another thread while holding it; the audio
    // thread never takes it.
    platform::Mutex syncMutex;
    UserWriteStamps stamps;
    // A sync off the host's thread leaves its announcement to the audio
    // thread: announcedBit of each cause waiting.
    static constexpr int announcedBit(Cause cause) { return 1 << static_cast<int>(cause); }
    std::atomic<int> announcementsWanted { 0 };
    PanelEdits edits { *this };
};
