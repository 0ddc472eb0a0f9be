/*
 * Links the player panel's knobs, faders, combo boxes, buttons and labels to the engine through
 * the controls helpers. refreshControls reads each widget's value from the first group named by
 * that widget's selection text. The change callbacks write to every group the selection parses to.
 * When a write is reported as applied, engineChangedByEditor has the owner sync its parameters
 * from the engine.
 */
#include "editor/window/CKovGUI.h"

#include "editor/ControlModel.h"
#include "editor/window/ControlProperties.h"
#include "plugin/CKov.h"

using namespace controlproperties;

// Reads the engine into the panel without notifications, so nothing is
// written back; only a group label may make the first group current.
void CKovGUI::refreshControls()
{
    if (playerPanel == nullptr)
        return;
    auto& engine = owner.engine;
    for (auto* knob : playerPanel->knobs) {
        const auto id = idProperty(*knob);
        const auto* group = controls::firstSelectedGroup(engine, selectionText(*knob));
        if (controls::isSkewedKnob(id))
            knob->setSkewFactor(0.2);
        knob->setValue(controls::getControlValue(engine, group, id), juce::dontSendNotification);
        const double reset = controls::getDefaultControlValue(id);
        // A negative default turns the double-click reset off and passes 0 as its value. For
        // example, a default of 0.5 enables a reset to 0.5, and a default of -1 disables it.
        knob->setDoubleClickReturnValue(reset >= 0.0, reset >= 0.0 ? reset : 0.0);
    }
    for (auto* fader : playerPanel->faders) {
        const auto* group = controls::firstSelectedGroup(engine, selectionText(*fader));
        const auto v = static_cast<float>(controls::getControlValue(engine, group, idProperty(*fader)));
        // The comparison uses the unclamped value, but the fader receives it limited to 0 .. 1. So
        // an engine value of 1.5 is written as 1 on every refresh, since 1.5 never equals the
        // fader's value.
        if (v != fader->getValue())
            fader->setValue(juce::jlimit(0.0f, 1.0f, v), true, false);
    }
    for (auto* combo : playerPanel->combos) {
        int index = 0;
        const auto* group = controls::firstSelectedGroup(engine, selectionText(*combo));
        if (controls::getComboIndex(engine, group, idProperty(*combo), index))
            combo->setSelectedItemIndex(index, juce::dontSendNotification);
    }
    for (auto* button : playerPanel->buttons) {
        bool state = false;
        const auto* group = controls::firstSelectedGroup(engine, selectionText(*button));
        if (controls::getToggleState(engine, group, idProperty(*button), state))
            button->setToggleState(state, juce::dontSendNotification);
    }
    // Labels with id 1 are filled in a first pass and those with id 2 or 3 in a second, so the
    // id-1 text is always set first; labels with any other id are never touched.
    for (auto* label : playerPanel->labels) {
        juce::String text;
        if (controls::idOf(idProperty(*label)) == 1 && controls::getLabelText(engine, idProperty(*label), text))
            label->setText(text, juce::dontSendNotification);
    }
    for (auto* label : playerPanel->labels) {
        juce::String text;
        const int id = controls::idOf(idProperty(*label));
        if ((id == 2 || id == 3) && controls::getLabelText(engine, idProperty(*label), text))
            label->setText(text, juce::dontSendNotification);
    }
}

void CKovGUI::engineChangedByEditor()
{
    owner.syncParametersFromEngine();
}
void CKovGUI::sliderValueChanged(juce::Slider* knob)
{
    // The write reaches every group the selection names, whereas refreshControls reads only the
    // first of them.
    const auto groups = controls::parseGroupSelection(owner.engine, selectionText(*knob));
    if (controls::setControlValue(owner.engine, groups, idProperty(*knob), knob->getValue()))
        engineChangedByEditor();
}

void CKovGUI::faderValueChanged(RFader* fader, bool)
{
    const auto groups = controls::parseGroupSelection(owner.engine, selectionText(*fader));
    if (controls::setControlValue(owner.engine, groups, idProperty(*fader), static_cast<double>(fader->getValue())))
        engineChangedByEditor();
}

void CKovGUI::comboBoxChanged(juce::ComboBox* combo)
{
    const auto groups = controls::parseGroupSelection(owner.engine, selectionText(*combo));
    if (controls::setComboIndex(owner.engine, groups, idProperty(*combo), combo->getSelectedItemIndex()))
        engineChangedByEditor();
}
