#include "tools/snapshot/PanelSnapshot.h"

#include "editor/CPlayerGUI.h"
#include "editor/ControlModel.h"

namespace kovwin::snapshot {

juce::Image renderPanel(MInstrument& engine, juce::StringArray& problems)
{
    CPlayerGUI panel(&engine, CPlayerListeners {});
    panel.showAlert = [&problems](const juce::String& title, const juce::String& text) {
        problems.add(title + ": " + text);
    };
    panel.loadLayout();
    // The instrument and group names, as the editor's refresh shows them
    // from the user model.
    MControlInbox inbox;
    inbox.settleAfterRebuild(engine, nullptr, MControlInbox::namesOf(engine));
    MControlInbox::View model;
    inbox.read(model);
    for (auto* label : panel.labels) {
        juce::String text;
        if (controls::getLabelText(model, inbox, label->getProperties()["2"], text))
            label->setText(text, juce::dontSendNotification);
    }
    if (panel.getWidth() <= 0 || panel.getHeight() <= 0)
        return {};
    return panel.createComponentSnapshot(panel.getLocalBounds(), true, 1.0f);
}

} // namespace kovwin::snapshot
