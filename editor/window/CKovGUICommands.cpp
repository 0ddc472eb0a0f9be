/*
 * Turns input in the player's editor window into engine MIDI, engine settings edits and processor
 * calls: button clicks, held note buttons, menu popups, file choosers, links and the information
 * dialog. A button's ID property picks the action, where a string opens a link and an integer is
 * dispatched through runButtonCommand. Notes from the on-screen keyboard and from note buttons are
 * queued to the engine only from the message thread. The showingNoteButtonNote flag keeps a note
 * button's echo on the keyboard from being queued a second time. Edits to groups, effects or the
 * selected group are followed by engineChangedByEditor.
 */
#include "editor/window/CKovGUI.h"

#include "editor/ControlModel.h"
#include "editor/InstrumentMenu.h"
#include "editor/LayoutValues.h"
#include "editor/WebAddress.h"
#include "editor/window/ControlProperties.h"
#include "plugin/CKov.h"
#include "plugin/PluginIdentity.h"

using namespace controlproperties;

// The keyboard state also receives host notes on the audio thread; those are
// in the engine already, so only the message thread's own notes are queued.
void CKovGUI::handleNoteOn(juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity)
{
    // showingNoteButtonNote is true only while buttonStateChanged mirrors its own note onto the
    // keyboard; that note is already queued, so this returns early.
    if (showingNoteButtonNote || !juce::MessageManager::getInstance()->isThisTheMessageThread())
        return;
    // JUCE channels 1-16 become 0-15, so channel 1 gives 0. Velocity 0..1 is scaled and truncated,
    // so 1.0 gives 127 and 0.5 gives 63.
    owner.engine.enqueueMidi(0x90, (midiChannel - 1) & 15, midiNoteNumber, static_cast<int>(velocity * 127.0f), -1);
}

void CKovGUI::handleNoteOff(juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float)
{
    if (showingNoteButtonNote || !juce::MessageManager::getInstance()->isThisTheMessageThread())
        return;
    owner.engine.enqueueMidi(0x80, (midiChannel - 1) & 15, midiNoteNumber, 0, -1);
}
namespace {

// Integer IDs that layout controls carry in their ID property. Effect toggles use the range
// 200-204.
enum ButtonCommand {
    kInstrumentMenu = 1,
    kGroupMenu = 2,
    kLoadInstrument = 3,
    kPreviousInstrument = 4,
    kNextInstrument = 5,
    kPreviousGroup = 6,
    kNextGroup = 7,
    kInformation = 8,
    kPanic = 9,
    kNoteButton = 10,
    kWebsite = 11,
    kGroupReleaseTrigger = 100,
    kGroupMute = 101,
    kGroupActive = 102,
    kFirstEffectToggle = 200,
    kLastEffectToggle = 204,
};

constexpr int kAllSoundOff = 120;
constexpr int kButtonVelocity = 100;

// Maps an effect toggle ID to its settings field. Any ID other than 200-203, 204 included, yields
// cabinetEnabled, so callers must check the range first, as runButtonCommand does.
std::int32_t MInstrumentSettings::*effectToggleField(int id)
{
    switch (id) {
    case 200: return &MInstrumentSettings::ampEnabled;
    case 201: return &MInstrumentSettings::delayEnabled;
    case 202: return &MInstrumentSettings::chorusEnabled;
    case 203: return &MInstrumentSettings::reverbEnabled;
    default: return &MInstrumentSettings::cabinetEnabled;
    }
}

juce::File moduleFolder()
{
    // The folder holding the running module file, used as the default start folder for the load
    // dialogs.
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
    // A control with neither a string nor an integer ID, such as one with no ID at all, does
    // nothing.
    if (!id.isInt())
        return;
    runButtonCommand(*button, static_cast<int>(id));
}

void CKovGUI::runButtonCommand(juce::Button& button, int id)
{
    auto& engine = owner.engine;
    const bool toggles = button.getClickingTogglesState();
    // A refresh shows the engine's state on every button, momentary ones
    // too; a momentary button still means "off".
    const bool state = toggles && button.getToggleState();
    switch (id) {
    case kInstrumentMenu: showInstrumentMenu(); return;
    case kGroupMenu: showGroupMenu(); return;
    case kLoadInstrument: chooseInstrumentFile("Load Instrument", moduleFolder(), false); return;
    // The index is passed on unchecked; loadInstrument decides what happens before the first or
    // after the last program.
    case kPreviousInstrument: owner.loadInstrument(owner.getCurrentProgramIndex() - 1, {}, {}, false); return;
    case kNextInstrument: owner.loadInstrument(owner.getCurrentProgramIndex() + 1, {}, {}, false); return;
    case kPreviousGroup: selectGroup(engine.currentGroupIndex() - 1); return;
    case kNextGroup: selectGroup(engine.currentGroupIndex() + 1); return;
    case kInformation: showInformationWindow(); return;
    // All sound off fast-releases every voice on the audio thread, which
    // owns the voices.
    case kPanic: engine.enqueueMidi(0xB0, 0, kAllSoundOff, 0, -1); return;
    case kWebsite:
        if (playerPanel != nullptr)
            openLink(playerPanel->website);
        return;
    case kNoteButton:
        if (toggles) {
            // A note the layout gives outside MIDI's range plays nothing,
            // not the nearest note.
            const int note = layout::readInteger(button.getProperties()["10"].toString());
            if (note < 0 || note > 127)
                return;
            // A toggling note button sends note-on at velocity 100 when switched on and note-off
            // when switched off.
            if (state)
                engine.enqueueMidi(0x90, 0, note, kButtonVelocity, -1);
            else
                engine.enqueueMidi(0x80, 0, note, 0, -1);
        }
        return;
    case kGroupReleaseTrigger:
    case kGroupMute:
    case kGroupActive: {
        // The button's selection text may name several groups. Each one is updated, and
        // engineChangedByEditor runs even when the selection is empty. Release trigger and mute
        // write the settings field directly, while active goes through the engine's activate and
        // deactivate calls.
        for (auto* group : controls::parseGroupSelection(engine, selectionText(button))) {
            if (id == kGroupReleaseTrigger)
                group->settings.releaseTrigger = state ? 1 : 0;
            else if (id == kGroupMute)
                group->settings.muted = state ? 1 : 0;
            else if (state)
                engine.activateGroup(group);
            else
                engine.deactivateGroup(group);
        }
        engineChangedByEditor();
        return;
    }
    default:
        break;
    }
    // Effect toggles act only on toggling buttons. A momentary button carrying an effect ID
    // changes nothing.
    if (toggles && id >= kFirstEffectToggle && id <= kLastEffectToggle) {
        // The flag is written as 1 or 0, then applySettings pushes the edited settings into the
        // engine.
        engine.settings().*effectToggleField(id) = state ? 1 : 0;
        engine.applySettings();
        engineChangedByEditor();
    }
}

// A momentary note button plays while held. Its note is queued here once;
// the keyboard only shows it.
void CKovGUI::buttonStateChanged(juce::Button* button)
{
    // Toggling note buttons are handled in runButtonCommand, and a button named kReflectingName is
    // skipped here.
    if (controlId(*button) != kNoteButtonId || button->getClickingTogglesState()
        || button->getName() == kReflectingName)
        return;
    const int note = layout::readInteger(button->getProperties()["10"].toString());
    // A note below 1 or above 127 is ignored.
    if (note < 1 || note > 127)
        return;
    // wasDown records that a note-on was sent. A state change with no prior press, such as a hover
    // going from normal to over, finds it false and sends nothing. Only the release that follows a
    // press sends the note-off.
    const bool wasDown = static_cast<bool>(button->getProperties()["wasDown"]);
    juce::MidiMessage message;
    if (button->getState() == juce::Button::buttonDown) {
        owner.engine.enqueueMidi(0x90, 0, note, kButtonVelocity, -1);
        message = juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(kButtonVelocity));
        button->getProperties().set("wasDown", true);
    } else if (wasDown) {
        owner.engine.enqueueMidi(0x80, 0, note, 0, -1);
        message = juce::MidiMessage::noteOff(1, note, static_cast<juce::uint8>(0));
        button->getProperties().set("wasDown", false);
    } else {
        return;
    }
    if (playerPanel != nullptr) {
        // The flag is set only for the keyboard call, so handleNoteOn and handleNoteOff skip this
        // note. It is restored when the scope ends.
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
    // A launcher is stored only when webaddress::open returns one; otherwise the previous one is
    // kept.
    if (auto launcher = webaddress::open(text))
        browserLauncher = std::move(launcher);
}

void CKovGUI::mouseDown(const juce::MouseEvent& event)
{
    // Presses on the window itself are ignored. Controls 1 and 2 open the instrument and group
    // menus on press, matching kInstrumentMenu and kGroupMenu.
    if (event.eventComponent == nullptr || event.eventComponent == this)
        return;
    const int id = controlId(*event.eventComponent);
    if (id == 1)
        showInstrumentMenu();
    else if (id == 2)
        showGroupMenu();
}

void CKovGUI::mouseDoubleClick(const juce::MouseEvent& event)
{
    if (event.eventComponent == nullptr || event.eventComponent == this || controlId(*event.eventComponent) != 1)
        return;
    // A double-click on control 1 starts in the folder remembered from the last double-click load,
    // or in the module folder if none is stored.
    const auto stored = owner.getSettings().getValue(kLoadInstrumentKey);
    chooseInstrumentFile("Open Instrument", stored.isNotEmpty() ? juce::File(stored) : moduleFolder(), true);
}

void CKovGUI::chooseInstrumentFile(const juce::String& title, const juce::File& start, bool rememberFolder)
{
    // The chooser finishes later, so the SafePointer turns the callback into a no-op if the editor
    // is gone by then.
    juce::Component::SafePointer<CKovGUI> self(this);
    fileChooser({ title, start, "*.tak", false }, [self, rememberFolder](const juce::File& file) {
        // An empty File means the dialog was cancelled.
        if (self == nullptr || file == juce::File())
            return;
        // Index -1 makes loadInstrument take the file path rather than a listed program.
        self->owner.loadInstrument(-1, file.getFullPathName(), {}, false);
        if (rememberFolder)
            self->owner.getSettings().setValue(kLoadInstrumentKey, file.getParentDirectory().getFullPathName());
    });
}

juce::PopupMenu CKovGUI::instrumentMenu()
{
    // paths and names are filled in step, so entry i of each describes the same instrument file.
    const auto files = owner.getInstrumentFiles();
    juce::StringArray paths;
    juce::StringArray names;
    for (int i = 0; i < files.size(); ++i) {
        paths.add(files.getReference(i).getFullPathName());
        names.add(owner.getProgramName(i));
    }
    return buildInstrumentMenu(paths, names, owner.getLoadedInstrumentPath(), juce::File::getSeparatorChar());
}

juce::PopupMenu CKovGUI::groupMenu() const
{
    const auto& engine = owner.engine;
    juce::PopupMenu menu;
    for (int i = 0; i < engine.groupCount(); ++i) {
        const auto* group = engine.groupAt(i);
        // Item IDs start at 1 because a popup menu returns 0 when dismissed. The current group is
        // shown ticked.
        menu.addItem(i + 1, controls::latin1Text(group->name), true, group == engine.currentGroup());
    }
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
        // chosen is 0 when the menu is dismissed without a pick.
        if (self != nullptr && chosen > 0)
            (self.getComponent()->*pick)(chosen - 1);
    });
}

void CKovGUI::loadListedInstrument(int index)
{
    owner.loadInstrument(index, {}, {}, false);
}

void CKovGUI::selectGroup(int index)
{
    controls::selectGroup(owner.engine, index);
    engineChangedByEditor();
}

juce::String CKovGUI::informationText(const juce::String& vendor, bool instrumentLoaded)
{
    const int version = MInstrument::engineVersion();
    // The engine version is shown as hundredths with two decimals, so 123 gives "1.23".
    return "Vendor: " + (instrumentLoaded ? vendor : juce::String("No instrument loaded")) + "\n"
           + "Engine Version: " + juce::String(version / 100.0, 2) + "\n"
           + "Player Version: " + kovwin::identity::versionString;
}

CKovGUI::InformationWindowContent CKovGUI::informationWindowContent() const
{
    const bool loaded = owner.getLoadedInstrumentPath().isNotEmpty();
    // The alpha byte is forced to 0xff, so the stored colour is always opaque. Text uses the fully
    // contrasting colour.
    const juce::Colour background(static_cast<juce::uint32>(owner.engine.settings().backgroundColour) | 0xff000000u);
    return { owner.getName(), informationText(owner.getVendorName(), loaded), background,
             background.contrasting(1.0f) };
}

void CKovGUI::showInformationWindow()
{
    const auto content = informationWindowContent();
    auto* window = new juce::AlertWindow(content.title, content.message, juce::MessageBoxIconType::NoIcon);
    window->setColour(juce::AlertWindow::backgroundColourId, content.background);
    window->setColour(juce::AlertWindow::textColourId, content.text);
    window->addButton("OK", 1, juce::KeyPress(juce::KeyPress::returnKey));
    // The final true deletes the window when it is dismissed, so the window owns itself after this
    // call.
    window->enterModalState(true, nullptr, true);
}
