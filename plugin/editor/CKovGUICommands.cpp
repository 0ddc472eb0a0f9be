/*
 * Handles the editor's command side: button clicks, clicks on the instrument and group labels, the
 * instrument and group popup menus, the instrument file chooser and the information window. A
 * button's ID property decides its path: a string is opened as a web address, and an integer is
 * either a fixed command or is passed on to the controller as a switch. Menus and the file chooser
 * finish asynchronously, so their callbacks hold a SafePointer and do nothing once the editor is
 * gone. Instruments load by list index with an empty path, or by path with index -1.
 */
#include "plugin/editor/CKovGUI.h"

#include "plugin/editor/ControlModel.h"
#include "editor/InstrumentMenu.h"
#include "editor/WebAddress.h"
#include "engine/control/PanelControls.h"
#include "plugin/editor/ControlProperties.h"
#include "plugin/CKov.h"
#include "plugin/MessageThreadRule.h"
#include "plugin/PluginIdentity.h"

using control::controlId;
using control::idProperty;

namespace {

// The folder that holds the running module file; the file chooser starts here when no folder is
// remembered.
juce::File moduleFolder()
{
    return juce::File::getSpecialLocation(juce::File::currentApplicationFile).getParentDirectory();
}

} // namespace

void CKovGUI::buttonClicked(juce::Button* button)
{
    kovwin::expectMessageThread("CKovGUI::buttonClicked");
    const auto id = idProperty(*button);
    // The ID type selects the action: a string is a link, an integer is a command or switch, and
    // any other value is ignored.
    if (id.isString()) {
        openLink(id.toString());
        return;
    }
    if (!id.isInt())
        return;
    runButtonCommand(*button, static_cast<int>(id));
}

void CKovGUI::runButtonCommand(juce::Button& button, int id)
{
    switch (id) {
    case control::instrumentMenuButton: showInstrumentMenu(); return;
    case control::groupMenuButton: showGroupMenu(); return;
    case control::loadInstrumentButton: chooseInstrumentFile("Load Instrument", moduleFolder(), false); return;
    case control::previousInstrumentButton:
        // A neighbour in program order, loaded by index with an empty path; the chooser instead
        // loads by path with index -1.
        owner.loadInstrument(owner.getCurrentProgramIndex() - 1, {});
        return;
    case control::nextInstrumentButton:
        owner.loadInstrument(owner.getCurrentProgramIndex() + 1, {});
        return;
    case control::previousGroupButton: selectGroup(controller.currentGroup() - 1); return;
    case control::nextGroupButton: selectGroup(controller.currentGroup() + 1); return;
    case control::informationButton: showInformationWindow(); return;
    // All sound off, in order with the other changes: the audio thread,
    // which owns the voices, fast-releases every one.
    case control::panicButton: owner.getUserModel().panic(); return;
    case control::websiteButton:
        if (playerPanel != nullptr)
            openLink(playerPanel->website);
        return;
    case control::noteButton: controller.noteButtonClicked(button); return;
    // Any integer ID without a fixed command is handed to the controller as a switch press.
    default: controller.switchClicked(button, id); return;
    }
}

void CKovGUI::buttonStateChanged(juce::Button* button)
{
    kovwin::expectMessageThread("CKovGUI::buttonStateChanged");
    // Every state change, of any button, goes to the controller's note-button handler.
    controller.noteButtonStateChanged(*button);
}

void CKovGUI::openLink(const juce::String& text)
{
    // The launcher is stored only when open returns one, so a failed open keeps the previous
    // launcher.
    if (auto launcher = webaddress::open(text))
        browserLauncher = std::move(launcher);
}

void CKovGUI::mouseDown(const juce::MouseEvent& event)
{
    kovwin::expectMessageThread("CKovGUI::mouseDown");
    // Events on the editor itself carry no control ID.
    if (event.eventComponent == nullptr || event.eventComponent == this)
        return;
    const int id = controlId(*event.eventComponent);
    if (id == control::instrumentNameLabel)
        showInstrumentMenu();
    else if (id == control::currentGroupLabel)
        showGroupMenu();
}

void CKovGUI::mouseDoubleClick(const juce::MouseEvent& event)
{
    kovwin::expectMessageThread("CKovGUI::mouseDoubleClick");
    if (event.eventComponent == nullptr || event.eventComponent == this
        || controlId(*event.eventComponent) != control::instrumentNameLabel)
        return;
    // A double-click starts at the remembered folder and passes rememberFolder as true, so the
    // next open starts where this one ended. The load button starts at the module folder and
    // stores nothing.
    const auto stored = owner.getSettings().getValue(kLoadInstrumentKey);
    chooseInstrumentFile("Open Instrument", stored.isNotEmpty() ? juce::File(stored) : moduleFolder(), true);
}

void CKovGUI::chooseInstrumentFile(const juce::String& title, const juce::File& start, bool rememberFolder)
{
    juce::Component::SafePointer<CKovGUI> self(this);
    fileChooser({ title, start, "*.tak", false }, [self, rememberFolder](const juce::File& file) {
        // A cancelled chooser yields an empty File, and a deleted editor leaves self null; either
        // case loads nothing.
        if (self == nullptr || file == juce::File())
            return;
        self->owner.loadInstrument(-1, file.getFullPathName());
        if (rememberFolder)
            self->owner.getSettings().setValue(kLoadInstrumentKey, file.getParentDirectory().getFullPathName());
    });
}

juce::PopupMenu CKovGUI::instrumentMenu()
{
    // One library for paths and names, whatever a rescan publishes meanwhile.
    const auto listed = owner.instrumentLibrary();
    // Paths and names are filled in the same loop, so index i of each refers to the same
    // instrument.
    juce::StringArray paths;
    juce::StringArray names;
    for (int i = 0; i < listed->size(); ++i) {
        paths.add(listed->file(i).getFullPathName());
        names.add(listed->name(i));
    }
    return buildInstrumentMenu(paths, names, owner.getLoadedInstrumentPath(), juce::File::getSeparatorChar());
}

juce::PopupMenu CKovGUI::groupMenu() const
{
    UserModel::View shown;
    owner.getUserModel().read(shown);
    juce::PopupMenu menu;
    for (int i = 0; i < static_cast<int>(shown.groups.size()); ++i)
        menu.addItem(i + 1, control::latin1Text(control::groupName(shown, i)), true, i == shown.currentGroup);
    return menu;
}

void CKovGUI::showInstrumentMenu()
{
    kovwin::expectMessageThread("CKovGUI::showInstrumentMenu");
    showMenu(instrumentMenu(), &CKovGUI::loadListedInstrument);
}

void CKovGUI::showGroupMenu()
{
    kovwin::expectMessageThread("CKovGUI::showGroupMenu");
    showMenu(groupMenu(), &CKovGUI::selectGroup);
}

// An empty menu is not shown; a chosen item's ID is its list index + 1.
void CKovGUI::showMenu(juce::PopupMenu menu, void (CKovGUI::*pick)(int))
{
    if (menu.getNumItems() == 0)
        return;
    juce::Component::SafePointer<CKovGUI> self(this);
    // The menu is asynchronous, so the editor may be deleted before a choice arrives. A result of
    // 0 means the menu was dismissed.
    menu.showMenuAsync({}, [self, pick](int chosen) {
        if (self != nullptr && chosen > 0)
            (self.getComponent()->*pick)(chosen - 1);
    });
}

void CKovGUI::loadListedInstrument(int index)
{
    owner.loadInstrument(index, {});
}

juce::String CKovGUI::informationText(const juce::String& vendor, bool instrumentLoaded)
{
    // The engine version is an integer in hundredths, shown with two decimals: for example, 123 is
    // shown as "1.23".
    const int version = MInstrument::engineVersion();
    return "Vendor: " + (instrumentLoaded ? vendor : juce::String("No instrument loaded")) + "\n"
           + "Engine Version: " + juce::String(version / 100.0, 2) + "\n"
           + "Player Version: " + kovwin::identity::versionString;
}

CKovGUI::InformationWindowContent CKovGUI::informationWindowContent() const
{
    const bool loaded = owner.getLoadedInstrumentPath().isNotEmpty();
    UserModel::View shown;
    owner.getUserModel().read(shown);
    // OR-ing in the alpha byte makes the stored colour opaque even when its top byte is zero. The
    // text uses the strongest contrasting colour.
    const juce::Colour background(static_cast<juce::uint32>(shown.settings.backgroundColour) | 0xff000000u);
    return { owner.getName(), informationText(owner.instrumentLibrary()->vendorName(), loaded), background,
             background.contrasting(1.0f) };
}

void CKovGUI::showInformationWindow()
{
    kovwin::expectMessageThread("CKovGUI::showInformationWindow");
    const auto content = informationWindowContent();
    auto* window = new juce::AlertWindow(content.title, content.message, juce::MessageBoxIconType::NoIcon);
    window->setColour(juce::AlertWindow::backgroundColourId, content.background);
    window->setColour(juce::AlertWindow::textColourId, content.text);
    window->addButton("OK", 1, juce::KeyPress(juce::KeyPress::returnKey));
    // The window is passed with deleteWhenDismissed set to true, so it deletes itself when closed.
    window->enterModalState(true, nullptr, true);
}
