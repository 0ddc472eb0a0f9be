#include "plugin/editor/CKovGUI.h"

#include "plugin/editor/ControlModel.h"
#include "editor/InstrumentMenu.h"
#include "editor/LayoutValues.h"
#include "editor/WebAddress.h"
#include "engine/control/PanelControls.h"
#include "plugin/editor/ControlProperties.h"
#include "plugin/CKov.h"
#include "plugin/PluginIdentity.h"

#include <cstddef>

using control::controlId;
using control::idProperty;
using control::kReflectingName;
using control::selectionText;

// The keyboard state also receives host notes on the audio thread; those are
// in the engine already, so only the message thread's own notes are queued.
void CKovGUI::handleNoteOn(juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity)
{
    if (showingNoteButtonNote || !juce::MessageManager::getInstance()->isThisTheMessageThread())
        return;
    owner.queueEditorMidi(0x90, (midiChannel - 1) & 15, midiNoteNumber, static_cast<int>(velocity * 127.0f));
}

void CKovGUI::handleNoteOff(juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float)
{
    if (showingNoteButtonNote || !juce::MessageManager::getInstance()->isThisTheMessageThread())
        return;
    owner.queueEditorMidi(0x80, (midiChannel - 1) & 15, midiNoteNumber, 0);
}
namespace {

constexpr int kButtonVelocity = 100;

juce::File moduleFolder()
{
    return juce::File::getSpecialLocation(juce::File::currentApplicationFile).getParentDirectory();
}

} // namespace

void CKovGUI::buttonClicked(juce::Button* button)
{
    const auto id = idProperty(*button);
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
    auto& inbox = owner.userModel();
    const bool toggles = button.getClickingTogglesState();
    // A refresh shows the engine's state on every button, momentary ones
    // too; a momentary button still means "off".
    const bool state = toggles && button.getToggleState();
    switch (id) {
    case control::instrumentMenuButton: showInstrumentMenu(); return;
    case control::groupMenuButton: showGroupMenu(); return;
    case control::loadInstrumentButton: chooseInstrumentFile("Load Instrument", moduleFolder(), false); return;
    case control::previousInstrumentButton:
        owner.loadInstrument(owner.getCurrentProgramIndex() - 1, {});
        return;
    case control::nextInstrumentButton:
        owner.loadInstrument(owner.getCurrentProgramIndex() + 1, {});
        return;
    case control::previousGroupButton: selectGroup(currentModel().currentGroup - 1); return;
    case control::nextGroupButton: selectGroup(currentModel().currentGroup + 1); return;
    case control::informationButton: showInformationWindow(); return;
    // All sound off, in order with the other changes: the audio thread,
    // which owns the voices, fast-releases every one.
    case control::panicButton: inbox.panic(); return;
    case control::websiteButton:
        if (playerPanel != nullptr)
            openLink(playerPanel->website);
        return;
    case control::noteButton:
        if (toggles) {
            // A note the layout gives outside MIDI's range plays nothing,
            // not the nearest note.
            const int note = layout::readInteger(button.getProperties()["10"].toString());
            if (note < 0 || note > 127)
                return;
            if (state)
                owner.queueEditorMidi(0x90, 0, note, kButtonVelocity);
            else
                owner.queueEditorMidi(0x80, 0, note, 0);
        }
        return;
    default:
        break;
    }
    // A switch: an effect switch acts only as a toggle button, a group's
    // flag also as a momentary one (which reads "off").
    const bool groupSwitch = control::isGroupSwitch(id);
    if (!groupSwitch && !toggles)
        return;
    const auto groups = groupSwitch ? control::parseGroupSelection(currentModel(), selectionText(button))
                                    : juce::Array<int>();
    // One click, one edit of the switch's host parameters.
    if (control::setSwitch(inbox, groups, id, state))
        modelChangedByEditor(button, control::Widget::toggle);
}

// A momentary note button plays while held. Its note is queued here once;
// the keyboard only shows it.
void CKovGUI::buttonStateChanged(juce::Button* button)
{
    if (controlId(*button) != control::noteButton || button->getClickingTogglesState()
        || button->getName() == kReflectingName)
        return;
    const int note = layout::readInteger(button->getProperties()["10"].toString());
    if (note < 1 || note > 127)
        return;
    const bool wasDown = static_cast<bool>(button->getProperties()["wasDown"]);
    juce::MidiMessage message;
    if (button->getState() == juce::Button::buttonDown) {
        owner.queueEditorMidi(0x90, 0, note, kButtonVelocity);
        message = juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(kButtonVelocity));
        button->getProperties().set("wasDown", true);
    } else if (wasDown) {
        owner.queueEditorMidi(0x80, 0, note, 0);
        message = juce::MidiMessage::noteOff(1, note, static_cast<juce::uint8>(0));
        button->getProperties().set("wasDown", false);
    } else {
        return;
    }
    if (playerPanel != nullptr) {
        const juce::ScopedValueSetter<bool> showing(showingNoteButtonNote, true);
        if (message.isNoteOn())
            playerPanel->keyboardState.noteOn(1, note, message.getFloatVelocity());
        else
            playerPanel->keyboardState.noteOff(1, note, 0.0f);
    }
    postNoteMessage(message);
}

void CKovGUI::openLink(const juce::String& text)
{
    if (auto launcher = webaddress::open(text))
        browserLauncher = std::move(launcher);
}

void CKovGUI::mouseDown(const juce::MouseEvent& event)
{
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
    if (event.eventComponent == nullptr || event.eventComponent == this
        || controlId(*event.eventComponent) != control::instrumentNameLabel)
        return;
    const auto stored = owner.getSettings().getValue(kLoadInstrumentKey);
    chooseInstrumentFile("Open Instrument", stored.isNotEmpty() ? juce::File(stored) : moduleFolder(), true);
}

void CKovGUI::chooseInstrumentFile(const juce::String& title, const juce::File& start, bool rememberFolder)
{
    juce::Component::SafePointer<CKovGUI> self(this);
    fileChooser({ title, start, "*.tak", false }, [self, rememberFolder](const juce::File& file) {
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
    MControlInbox::View shown;
    owner.userModel().read(shown);
    juce::PopupMenu menu;
    for (int i = 0; i < static_cast<int>(shown.groups.size()); ++i)
        menu.addItem(i + 1, control::latin1Text(control::groupName(shown, i)), true, i == shown.currentGroup);
    return menu;
}

void CKovGUI::showInstrumentMenu()
{
    showMenu(instrumentMenu(), &CKovGUI::loadListedInstrument);
}

void CKovGUI::showGroupMenu()
{
    showMenu(groupMenu(), &CKovGUI::selectGroup);
}

// An empty menu is not shown; a chosen item's ID is its list index + 1.
void CKovGUI::showMenu(juce::PopupMenu menu, void (CKovGUI::*pick)(int))
{
    if (menu.getNumItems() == 0)
        return;
    juce::Component::SafePointer<CKovGUI> self(this);
    menu.showMenuAsync({}, [self, pick](int chosen) {
        if (self != nullptr && chosen > 0)
            (self.getComponent()->*pick)(chosen - 1);
    });
}

void CKovGUI::loadListedInstrument(int index)
{
    owner.loadInstrument(index, {});
}

void CKovGUI::selectGroup(int index)
{
    control::selectGroup(owner.userModel(), index);
    modelChangedByEditor();
}

juce::String CKovGUI::informationText(const juce::String& vendor, bool instrumentLoaded)
{
    const int version = MInstrument::engineVersion();
    return "Vendor: " + (instrumentLoaded ? vendor : juce::String("No instrument loaded")) + "\n"
           + "Engine Version: " + juce::String(version / 100.0, 2) + "\n"
           + "Player Version: " + kovwin::identity::versionString;
}

CKovGUI::InformationWindowContent CKovGUI::informationWindowContent() const
{
    const bool loaded = owner.getLoadedInstrumentPath().isNotEmpty();
    MControlInbox::View shown;
    owner.userModel().read(shown);
    const juce::Colour background(static_cast<juce::uint32>(shown.settings.backgroundColour) | 0xff000000u);
    return { owner.getName(), informationText(owner.instrumentLibrary()->vendorName(), loaded), background,
             background.contrasting(1.0f) };
}

void CKovGUI::showInformationWindow()
{
    const auto content = informationWindowContent();
    auto* window = new juce::AlertWindow(content.title, content.message, juce::MessageBoxIconType::NoIcon);
    window->setColour(juce::AlertWindow::backgroundColourId, content.background);
    window->setColour(juce::AlertWindow::textColourId, content.text);
    window->addButton("OK", 1, juce::KeyPress(juce::KeyPress::returnKey));
    window->enterModalState(true, nullptr, true);
}
