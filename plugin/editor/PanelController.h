#pragma once

#include "editor/CPlayerGUI.h"
#include "editor/RFaderDelegate.h"
#include "engine/control/UserModel.h"
#include "plugin/editor/ControlModel.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class CKov;
class HostNoteMirror;

// Routes the player panel's controls into the processor and shows the user
// model on them: knobs, faders, combo boxes and switches write their fields
// into the user model (and their host parameters follow as the user's edit,
// see PanelEdits); controller knobs, note buttons and the keyboard play into
// the engine's MIDI queue. Each event reads one copy of the user model.
//
// Message thread only: JUCE calls the listeners there. refresh may also run
// in the editor's constructor, which a host may run on its own thread while
// it holds the message-manager lock.
class PanelController : public juce::MidiKeyboardState::Listener,
                        public juce::Slider::Listener,
                        public juce::ComboBox::Listener,
                        public RFaderDelegate {
public:
    // notes shows a note button's note on the panel, and tells which
    // keyboard notes the panel did not play itself.
    PanelController(CKov& owner, HostNoteMirror& notes);

    // The panel written from and shown on, null when there is none. Not owned.
    void setPanel(CPlayerGUI* panel);
    // Shows the user model's values on the panel's controls, without
    // notifications; writes nothing.
    void refresh();

    // A click of a switch button (control ID id): an effect switch acts only
    // as a toggle button, a group's flag also as a momentary one (which reads
    // "off").
    void switchClicked(const juce::Button& button, int id);
    // A click of a toggle note button: its note on or off.
    void noteButtonClicked(const juce::Button& button);
    // A momentary note button plays while held.
    void noteButtonStateChanged(juce::Button& button);
    // The current group, -1 without one.
    int currentGroup();
    // Makes the group at index the only active and the current group.
    void selectGroup(int index);

    // Listener interfaces.
    void handleNoteOn(juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity) override;
    void handleNoteOff(juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity) override;
    void sliderValueChanged(juce::Slider*) override;
    void sliderDragStarted(juce::Slider*) override;
    void sliderDragEnded(juce::Slider*) override;
    void comboBoxChanged(juce::ComboBox*) override;
    void faderValueChanged(RFader*, bool final) override;
    void faderDragStarted(RFader*) override;
    void faderDragEnded(RFader*) override;

private:
    // A fresh copy of the user model, kept for the rest of the event.
    const UserModel::View& readModel();
    // The groups a control's selection names in the model just read.
    juce::Array<int> selectedGroups(const juce::Component& control) const;
    // The host parameters (indexes in host order) that a control drives:
    // its field's, of each of groups when a group field.
    static std::vector<int> hostParametersOf(const juce::Component& control, control::Widget widget,
                                             const juce::Array<int>& groups);
    void beginEdit(const juce::Component& control);
    // The editor changed the model: the panel shows it at the next refresh,
    // and the host parameters the control drives follow it.
    void edited(const juce::Component& control, control::Widget widget, const juce::Array<int>& groups);
    void writeControl(const juce::Component& control, double v);

    CKov& owner;
    HostNoteMirror& notes;
    CPlayerGUI* panel = nullptr;
    // The copy of the user model (reused, so a read allocates only when the
    // group count grows).
    UserModel::View model;

    JUCE_DECLARE_NON_COPYABLE(PanelController)
};
