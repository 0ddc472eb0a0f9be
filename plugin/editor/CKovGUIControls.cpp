/*
 * Keeps the panel's controls and the user model in step, in both directions. refreshControls reads
 * one copy of the model and sets every knob, fader, combo box, button and label from it without
 * notifications, so nothing is written back. The listener callbacks write through the control
 * namespace and report each change to panelEdits along with the host parameter indexes it touches,
 * then ask the owner for a refresh. The drag start and drag end callbacks bracket those writes so
 * the host sees a single edit.
 */
#include "plugin/editor/CKovGUI.h"

#include "plugin/editor/ControlModel.h"
#include "engine/control/PanelControls.h"
#include "engine/control/ParameterTable.h"
#include "plugin/editor/ControlProperties.h"
#include "plugin/CKov.h"

using control::idProperty;
using control::selectionText;

// Each call overwrites the member model with a fresh copy, so the returned reference reflects only
// the latest read.
const MControlInbox::View& CKovGUI::currentModel()
{
    owner.userModel().read(model);
    return model;
}

// Shows the user model on the panel without notifications, so nothing is
// written back.
void CKovGUI::refreshControls()
{
    if (playerPanel == nullptr)
        return;
    // One read for the whole refresh, so every control shows the same snapshot.
    const auto& shown = currentModel();
    for (auto* knob : playerPanel->knobs) {
        const auto id = idProperty(*knob);
        // A control shows its first selected group; -1 (no group) makes group rows read 0.
        const int group = control::firstSelectedGroup(shown, selectionText(*knob));
        knob->setSkewFactor(control::knobSkew(id));
        knob->setValue(control::getControlValue(shown, group, id), juce::dontSendNotification);
        const double reset = control::getDefaultControlValue(id);
        // A negative default disables the double-click reset.
        knob->setDoubleClickReturnValue(reset >= 0.0, reset >= 0.0 ? reset : 0.0);
    }
    for (auto* fader : playerPanel->faders) {
        const int group = control::firstSelectedGroup(shown, selectionText(*fader));
        const auto v = static_cast<float>(control::getControlValue(shown, group, idProperty(*fader)));
        // The fader is set only when its value differs, and the value is clamped to 0..1.
        if (v != fader->getValue())
            fader->setValue(juce::jlimit(0.0f, 1.0f, v), true, false);
    }
    for (auto* combo : playerPanel->combos) {
        int index = 0;
        const int group = control::firstSelectedGroup(shown, selectionText(*combo));
        // A combo box or button with no row, or with no group for a group row, keeps its current
        // state.
        if (control::getComboIndex(shown, group, idProperty(*combo), index))
            combo->setSelectedItemIndex(index, juce::dontSendNotification);
    }
    for (auto* button : playerPanel->buttons) {
        bool state = false;
        const int group = control::firstSelectedGroup(shown, selectionText(*button));
        if (control::getToggleState(shown, group, idProperty(*button), state))
            button->setToggleState(state, juce::dontSendNotification);
    }
    for (auto* label : playerPanel->labels) {
        juce::String text;
        // The instrument name label is set in this first pass; the current-group and active-groups
        // labels are set in the next.
        if (control::idOf(idProperty(*label)) == control::instrumentNameLabel
            && control::getLabelText(shown, idProperty(*label), text))
            label->setText(text, juce::dontSendNotification);
    }
    for (auto* label : playerPanel->labels) {
        juce::String text;
        const int id = control::idOf(idProperty(*label));
        if ((id == control::currentGroupLabel || id == control::activeGroupsLabel)
            && control::getLabelText(shown, idProperty(*label), text))
            label->setText(text, juce::dontSendNotification);
    }
}

void CKovGUI::modelChangedByEditor()
{
    // The editor does not redraw itself directly; the owner is asked for a refresh instead.
    owner.requestEditorRefresh();
}

void CKovGUI::modelChangedByEditor(const juce::Component& control, control::Widget widget)
{
    // The edit is reported first, with the host parameters it touched, and the refresh is
    // requested after.
    owner.panelEdits().changed(&control, hostParametersOf(control, widget));
    modelChangedByEditor();
}

std::vector<int> CKovGUI::hostParametersOf(const juce::Component& control, control::Widget widget)
{
    // A control with no field returns an empty list. An instrument field gives at most one index,
    // looked up with group -1. A group field gives one index per selected group. Negative indexes
    // have no host parameter and are skipped.
    std::vector<int> parameters;
    control::Field field {};
    if (!control::fieldOf(widget, idProperty(control), field))
        return parameters;
    if (field.scope == control::Scope::instrument) {
        if (const int index = control::hostParameterIndex(field, -1); index >= 0)
            parameters.push_back(index);
        return parameters;
    }
    for (const int group : control::parseGroupSelection(currentModel(), selectionText(control)))
        if (const int index = control::hostParameterIndex(field, group); index >= 0)
            parameters.push_back(index);
    return parameters;
}

// A controller knob sends its MIDI; every other control writes the model.
void CKovGUI::writeControl(const juce::Component& control, double v)
{
    int controller = 0;
    int value = 0;
    if (control::controllerOf(idProperty(control), v, controller, value)) {
        // A Control Change status on the first channel, with the value v * 127 rounded: for
        // example, 0.5 gives 64. The model is left untouched.
        owner.queueEditorMidi(0xB0, 0, controller, value);
        return;
    }
    const auto groups = control::parseGroupSelection(currentModel(), selectionText(control));
    // A change is reported only when a model field actually changed; the bend and rows the table
    // does not know report nothing.
    if (control::setControlValue(owner.userModel(), groups, idProperty(control), v))
        modelChangedByEditor(control, control::Widget::knob);
}

// A press, a double-click reset or a wheel step of a knob: the framework
// frames each in a drag, which is one edit for the host.
void CKovGUI::sliderDragStarted(juce::Slider* knob)
{
    // Faders use Widget::knob because knob rows cover both knobs and faders.
    owner.panelEdits().begin(knob, hostParametersOf(*knob, control::Widget::knob));
}

void CKovGUI::sliderDragEnded(juce::Slider* knob)
{
    owner.panelEdits().end(knob);
}

void CKovGUI::sliderValueChanged(juce::Slider* knob)
{
    writeControl(*knob, knob->getValue());
}

// A change with no drag open (a click beside the thumb, a double-click, a
// wheel step) is an edit of its own.
void CKovGUI::faderValueChanged(RFader* fader, bool)
{
    writeControl(*fader, static_cast<double>(fader->getValue()));
}

void CKovGUI::faderDragStarted(RFader* fader)
{
    owner.panelEdits().begin(fader, hostParametersOf(*fader, control::Widget::knob));
}

void CKovGUI::faderDragEnded(RFader* fader)
{
    owner.panelEdits().end(fader);
}

void CKovGUI::comboBoxChanged(juce::ComboBox* combo)
{
    const auto groups = control::parseGroupSelection(currentModel(), selectionText(*combo));
    // The selected item index is written; setComboIndex caps it at the row's limit.
    if (control::setComboIndex(owner.userModel(), groups, idProperty(*combo), combo->getSelectedItemIndex()))
        modelChangedByEditor(*combo, control::Widget::combo);
}
