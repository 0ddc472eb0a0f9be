/*
 * Turns the player panel's control events into user-model writes, host edits and editor MIDI, and
 * shows the model back on the controls. Each handler that writes first copies the model with
 * readModel, because selectedGroups resolves a control's group selection against that copy. Writes
 * go to owner.getUserModel(). When a write reports true, edited tells PanelEdits which host
 * parameters moved and asks for a refresh. Drag starts and ends bracket these edits through
 * beginEdit and PanelEdits::end. Keyboard notes that HostNoteMirror is only showing are never
 * queued.
 */
#include "plugin/editor/PanelController.h"

#include "editor/LayoutValues.h"
#include "engine/control/PanelControls.h"
#include "engine/control/ParameterTable.h"
#include "plugin/CKov.h"
#include "plugin/MessageThreadRule.h"
#include "plugin/editor/ControlProperties.h"
#include "plugin/editor/HostNoteMirror.h"

using control::controlId;
using control::idProperty;
using control::kReflectingName;
using control::selectionText;

namespace {

constexpr int kButtonVelocity = 100;

// The note the layout gave the button, read from the text of its "10" property.
int noteOf(const juce::Button& button)
{
    return layout::readInteger(button.getProperties()["10"].toString());
}

} // namespace

PanelController::PanelController(CKov& shell, HostNoteMirror& shownNotes)
    : owner(shell)
    , notes(shownNotes)
{
}

void PanelController::setPanel(CPlayerGUI* controlled)
{
    panel = controlled;
}

// Overwrites the single member copy, so a reference taken earlier sees the new values.
const UserModel::View& PanelController::readModel()
{
    owner.getUserModel().read(model);
    return model;
}

juce::Array<int> PanelController::selectedGroups(const juce::Component& control) const
{
    return control::parseGroupSelection(model, selectionText(control));
}

void PanelController::refresh()
{
    if (panel == nullptr)
        return;
    // One read serves every control, so all of them show the same state of the model.
    const auto& shown = readModel();
    for (auto* knob : panel->knobs) {
        const auto id = idProperty(*knob);
        const int group = control::firstSelectedGroup(shown, selectionText(*knob));
        knob->setSkewFactor(control::knobSkew(id));
        knob->setValue(control::getControlValue(shown, group, id), juce::dontSendNotification);
        const double reset = control::getDefaultControlValue(id);
        // A negative default means the control has none, and the double-click reset is then
        // switched off.
        knob->setDoubleClickReturnValue(reset >= 0.0, reset >= 0.0 ? reset : 0.0);
    }
    for (auto* fader : panel->faders) {
        const int group = control::firstSelectedGroup(shown, selectionText(*fader));
        const auto v = static_cast<float>(control::getControlValue(shown, group, idProperty(*fader)));
        // Set only when different and clamped to 0..1, so an unchanged fader is left alone.
        if (v != fader->getValue())
            fader->setValue(juce::jlimit(0.0f, 1.0f, v), true, false);
    }
    for (auto* combo : panel->combos) {
        int index = 0;
        const int group = control::firstSelectedGroup(shown, selectionText(*combo));
        // A combo whose ID the getter does not know keeps its selection, and the same holds for
        // the buttons below.
        if (control::getComboIndex(shown, group, idProperty(*combo), index))
            combo->setSelectedItemIndex(index, juce::dontSendNotification);
    }
    for (auto* button : panel->buttons) {
        bool state = false;
        const int group = control::firstSelectedGroup(shown, selectionText(*button));
        if (control::getToggleState(shown, group, idProperty(*button), state))
            button->setToggleState(state, juce::dontSendNotification);
    }
    // Instrument name labels are set in this pass, and the group labels in the next.
    for (auto* label : panel->labels) {
        juce::String text;
        if (control::idOf(idProperty(*label)) == control::instrumentNameLabel
            && control::getLabelText(shown, idProperty(*label), text))
            label->setText(text, juce::dontSendNotification);
    }
    for (auto* label : panel->labels) {
        juce::String text;
        const int id = control::idOf(idProperty(*label));
        if ((id == control::currentGroupLabel || id == control::activeGroupsLabel)
            && control::getLabelText(shown, idProperty(*label), text))
            label->setText(text, juce::dontSendNotification);
    }
}

void PanelController::switchClicked(const juce::Button& button, int id)
{
    kovwin::expectMessageThread("PanelController::switchClicked");
    const bool toggles = button.getClickingTogglesState();
    // A refresh shows the engine's state on every button, momentary ones
    // too; a momentary button still means "off".
    const bool state = toggles && button.getToggleState();
    const bool groupSwitch = control::isGroupSwitch(id);
    // A momentary effect switch writes nothing, while a momentary group flag still writes "off".
    if (!groupSwitch && !toggles)
        return;
    juce::Array<int> groups;
    // Only a group switch needs the model and its groups; for an effect switch, groups stays
    // empty.
    if (groupSwitch) {
        readModel();
        groups = selectedGroups(button);
    }
    // One click, one edit of the switch's host parameters.
    if (control::setSwitch(owner.getUserModel(), groups, id, state))
        edited(button, control::Widget::toggle, groups);
}

void PanelController::noteButtonClicked(const juce::Button& button)
{
    kovwin::expectMessageThread("PanelController::noteButtonClicked");
    // Momentary note buttons play from noteButtonStateChanged instead.
    if (!button.getClickingTogglesState())
        return;
    // A note the layout gives outside MIDI's range plays nothing, not the
    // nearest note.
    const int note = noteOf(button);
    if (note < 0 || note > 127)
        return;
    if (button.getToggleState())
        owner.queueEditorMidi(0x90, 0, note, kButtonVelocity);
    else
        owner.queueEditorMidi(0x80, 0, note, 0);
}

// The note is queued here once; the keyboard and the other buttons of the
// note only show it.
void PanelController::noteButtonStateChanged(juce::Button& button)
{
    kovwin::expectMessageThread("PanelController::noteButtonStateChanged");
    // kReflectingName as the name means HostNoteMirror set this state, so the engine already has
    // that note.
    if (controlId(button) != control::noteButton || button.getClickingTogglesState()
        || button.getName() == kReflectingName)
        return;
    const int note = noteOf(button);
    if (note < 1 || note > 127)
        return;
    // "wasDown" records that this button queued a note-on. A state change that is not the release
    // of such a press, such as a hover ending, therefore queues no note-off.
    const bool wasDown = static_cast<bool>(button.getProperties()["wasDown"]);
    if (button.getState() == juce::Button::buttonDown) {
        // queueEditorMidi counts channels from 0 and MidiMessage counts them from 1, so the 0 here
        // and the 1 below are both the first channel.
        owner.queueEditorMidi(0x90, 0, note, kButtonVelocity);
        button.getProperties().set("wasDown", true);
        notes.showNoteButtonNote(juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(kButtonVelocity)));
    } else if (wasDown) {
        owner.queueEditorMidi(0x80, 0, note, 0);
        button.getProperties().set("wasDown", false);
        notes.showNoteButtonNote(juce::MidiMessage::noteOff(1, note, static_cast<juce::uint8>(0)));
    }
}

int PanelController::currentGroup()
{
    kovwin::expectMessageThread("PanelController::currentGroup");
    // Reads a fresh copy, so the answer follows the latest model.
    return readModel().currentGroup;
}

void PanelController::selectGroup(int index)
{
    kovwin::expectMessageThread("PanelController::selectGroup");
    owner.getUserModel().selectGroup(index);
    // The panel shows the newly selected group at the next refresh.
    owner.requestEditorRefresh();
}

// The keyboard also shows notes the engine already has (the host's, a note
// button's); only the ones played on it are queued.
void PanelController::handleNoteOn(juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity)
{
    kovwin::expectMessageThread("PanelController::handleNoteOn");
    // This listener also fires from inside HostNoteMirror::showOnKeyboard, and isShowingNote is
    // true then.
    if (notes.isShowingNote())
        return;
    // Channels 1..16 become 0..15. A velocity of 1.0 gives 127, and 0.5 gives 63 (63.5 truncated).
    owner.queueEditorMidi(0x90, (midiChannel - 1) & 15, midiNoteNumber, static_cast<int>(velocity * 127.0f));
}

void PanelController::handleNoteOff(juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float)
{
    kovwin::expectMessageThread("PanelController::handleNoteOff");
    if (notes.isShowingNote())
        return;
    owner.queueEditorMidi(0x80, (midiChannel - 1) & 15, midiNoteNumber, 0);
}

std::vector<int> PanelController::hostParametersOf(const juce::Component& control, control::Widget widget,
                                                   const juce::Array<int>& groups)
{
    std::vector<int> parameters;
    control::Field field {};
    // A control with no field for this widget kind drives no host parameter.
    if (!control::fieldOf(widget, idProperty(control), field))
        return parameters;
    // An instrument field has one parameter, asked for with group -1. A group field has one per
    // selected group, and any negative index (none) is skipped.
    if (field.scope == control::Scope::instrument) {
        if (const int index = control::hostParameterIndex(field, -1); index >= 0)
            parameters.push_back(index);
        return parameters;
    }
    for (const int group : groups)
        if (const int index = control::hostParameterIndex(field, group); index >= 0)
            parameters.push_back(index);
    return parameters;
}

// A press, a double-click reset or a wheel step of a knob or fader: the
// framework frames each in a drag, which is one edit for the host.
void PanelController::beginEdit(const juce::Component& control)
{
    readModel();
    // Faders open their edit as knobs too, and the host parameters are fixed from the groups
    // selected at this moment.
    owner.panelEdits().begin(&control, hostParametersOf(control, control::Widget::knob, selectedGroups(control)));
}

void PanelController::edited(const juce::Component& control, control::Widget widget, const juce::Array<int>& groups)
{
    // Reports the moved parameters first, then asks for the refresh that shows the change.
    owner.panelEdits().changed(&control, hostParametersOf(control, widget, groups));
    owner.requestEditorRefresh();
}

// A controller knob sends its MIDI; every other control writes the model.
void PanelController::writeControl(const juce::Component& control, double v)
{
    int controller = 0;
    int value = 0;
    // controllerOf turns v into a controller number and value when the control is a controller
    // knob, and the model is then left untouched.
    if (control::controllerOf(idProperty(control), v, controller, value)) {
        owner.queueEditorMidi(0xB0, 0, controller, value);
        return;
    }
    // Read before selectedGroups, which resolves the selection against this copy.
    readModel();
    const auto groups = selectedGroups(control);
    if (control::setControlValue(owner.getUserModel(), groups, idProperty(control), v))
        edited(control, control::Widget::knob, groups);
}

void PanelController::sliderDragStarted(juce::Slider* knob)
{
    kovwin::expectMessageThread("PanelController::sliderDragStarted");
    beginEdit(*knob);
}

void PanelController::sliderDragEnded(juce::Slider* knob)
{
    kovwin::expectMessageThread("PanelController::sliderDragEnded");
    // Closes the edit that beginEdit opened for this knob.
    owner.panelEdits().end(knob);
}

void PanelController::sliderValueChanged(juce::Slider* knob)
{
    kovwin::expectMessageThread("PanelController::sliderValueChanged");
    writeControl(*knob, knob->getValue());
}

// A change with no drag open (a click beside the thumb, a double-click, a
// wheel step) is an edit of its own.
void PanelController::faderValueChanged(RFader* fader, bool)
{
    kovwin::expectMessageThread("PanelController::faderValueChanged");
    // The final flag is not read, so every change writes the model.
    writeControl(*fader, static_cast<double>(fader->getValue()));
}

void PanelController::faderDragStarted(RFader* fader)
{
    kovwin::expectMessageThread("PanelController::faderDragStarted");
    beginEdit(*fader);
}

void PanelController::faderDragEnded(RFader* fader)
{
    kovwin::expectMessageThread("PanelController::faderDragEnded");
    owner.panelEdits().end(fader);
}

void PanelController::comboBoxChanged(juce::ComboBox* combo)
{
    kovwin::expectMessageThread("PanelController::comboBoxChanged");
    // The selected index is written as it stands, and setComboIndex's result decides whether an
    // edit is reported.
    readModel();
    const auto groups = selectedGroups(*combo);
    if (control::setComboIndex(owner.getUserModel(), groups, idProperty(*combo), combo->getSelectedItemIndex()))
        edited(*combo, control::Widget::combo, groups);
}
