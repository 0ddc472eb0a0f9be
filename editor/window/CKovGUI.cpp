/*
 * Implements the plugin editor. It hosts the player panel built from the loaded layout, or a
 * folder-chooser panel when no instruments are found, plus a loading overlay and two timers: one
 * feeds the level meters and one delays the overlay. Control changes are written to the
 * processor's engine through the control helpers and then synced to host parameters, while
 * refreshControls reads the engine back without notifications. Host MIDI arrives on the audio
 * thread and is carried to the message thread as posted messages that move note buttons and
 * controller knobs. The editor is attached to the processor last in construction and detached
 * first in destruction.
 */
#include "editor/window/CKovGUI.h"

#include "editor/ControlModel.h"
#include "editor/InstrumentMenu.h"
#include "editor/WebAddress.h"
#include "editor/LayoutValues.h"
#include "plugin/CKov.h"
#include "plugin/PluginIdentity.h"

#include <cmath>

namespace {

constexpr int kChooseButtonWidth = 150;
constexpr int kChooseButtonHeight = 30;
constexpr int kNoInstrumentsLabelMargin = 60;
const char* const kReflectingName = "reflecting";

juce::var idProperty(const juce::Component& control)
{
    // Returned as a var because an id may be an integer command or a string link (see
    // buttonClicked).
    return control.getProperties()["2"];
}

juce::String selectionText(const juce::Component& control)
{
    return control.getProperties()["9"].toString();
}

int controlId(const juce::Component& control)
{
    const auto* value = control.getProperties().getVarPointer("2");
    // Unlike idProperty, this reads the property as text and converts it to an integer; a control
    // without one reads as 0.
    return value == nullptr ? 0 : layout::readInteger(value->toString());
}

} // namespace

CKovGUI::CKovGUI(CKov& shell)
    : juce::AudioProcessorEditor(shell)
    , owner(shell)
{
    // The audio thread posts note messages; the listener's weak reference
    // is made here, before it can, since JUCE makes it lazily and unguarded.
    const juce::WeakReference<juce::MessageListener> madeNow(this);
    juce::ignoreUnused(madeNow);

    setSize(kInitialWidth, kInitialHeight);

    CPlayerListeners listeners;
    listeners.keyboard = this;
    listeners.slider = this;
    listeners.button = this;
    listeners.combo = this;
    listeners.fader = this;
    listeners.labelMouse = this;
    auto panel = std::make_unique<CPlayerGUI>(&owner.engine, listeners);
    // Alerts raised by the panel go through showAlert, so an installed alertHandler sees them too.
    panel->showAlert = [this](const juce::String& title, const juce::String& text) { showAlert(title, text); };
    playerPanel = panel.release();
    addAndMakeVisible(playerPanel);

    // With no instruments found, the folder-chooser panel is shown and the player panel stays
    // hidden until instrumentLoaded shows it.
    if (owner.getInstrumentFiles().isEmpty()) {
        buildNoInstrumentsPanel();
        playerPanel->setVisible(false);
    }

    loadingOverlay = std::make_unique<CLoadingComponent>();
    // A load already in progress shows the overlay at once.
    if (owner.isLoadingInstrument())
        showOverlayNow();

    // An editor opened after a finished load builds its panel from that instrument immediately.
    if (!owner.isLoadingInstrument() && owner.getLoadedInstrumentPath().isNotEmpty())
        instrumentLoaded();

    // When the last load failed, a load of the recorded path is started again.
    if (!owner.didLastLoadSucceed())
        owner.loadInstrument(-1, owner.getLoadedInstrumentPath(), {}, false);

    // Attached last, so the processor reaches this editor only once it is fully built.
    owner.attachEditor(this);
}

CKovGUI::~CKovGUI()
{
    // From here on neither the audio thread nor the loader reaches this
    // editor; the processor waits for a mirrored note in progress.
    owner.detachEditor(this);
    // Pending refreshes, both timers, any open chooser and the overlay are dropped before the
    // children go, so none of them calls back into a half-destroyed editor.
    cancelPendingUpdate();
    stopTimer(kMeterTimer);
    stopTimer(kOverlayTimer);
    chooser.reset();
    loadingOverlay.reset();
    // Each child is removed and deleted here. The no-instruments panel's own label and button were
    // made with new, so they are deleted along with it.
    for (int i = getNumChildComponents(); --i >= 0;) {
        std::unique_ptr<juce::Component> child(getChildComponent(i));
        removeChildComponent(i);
        if (child.get() == noInstrumentsPanel)
            child->deleteAllChildren();
    }
    playerPanel = nullptr;
    noInstrumentsPanel = nullptr;
}

void CKovGUI::buildNoInstrumentsPanel()
{
    auto* panel = new juce::Component();
    panel->setBounds(0, 0, getWidth(), getHeight());
    auto* label = new juce::Label({}, "Cannot find any instruments.");
    label->setJustificationType(juce::Justification::centred);
    label->setBounds(0, 0, getWidth(), getHeight() - kNoInstrumentsLabelMargin);
    panel->addAndMakeVisible(label);
    auto* button = new juce::TextButton("Choose folder...");
    panel->addAndMakeVisible(button);
    button->setSize(kChooseButtonWidth, kChooseButtonHeight);
    button->setCentrePosition(panel->getLocalBounds().getCentre());
    button->onClick = [this] { chooseInstrumentFolder(); };
    // The panel's children are deleted with it (see the destructor).
    noInstrumentsPanel = panel;
    addAndMakeVisible(panel);
}

void CKovGUI::chooseInstrumentFolder()
{
    chooser = std::make_unique<juce::FileChooser>("Locate instrument folder",
                                                  juce::File::getSpecialLocation(juce::File::userHomeDirectory),
                                                  juce::String(), true);
    const int chooserFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories;
    juce::Component::SafePointer<CKovGUI> self(this);
    // The SafePointer makes an answer that arrives after the editor has closed do nothing.
    chooser->launchAsync(chooserFlags, [self](const juce::FileChooser& chosen) {
        if (self == nullptr)
            return;
        const auto folder = chosen.getResult();
        // A cancel gives a default File, which is ignored, as is a folder that no longer exists.
        if (folder != juce::File() && folder.exists())
            self->owner.scanInstrumentFolder(folder.getFullPathName());
    });
}

// A layout that failed to build leaves a panel of no size; the editor then
// keeps its own size instead of shrinking to an invisible 0 x 0 window.
void CKovGUI::instrumentLoaded()
{
    if (playerPanel == nullptr)
        return;
    playerPanel->loadLayout();
    if (playerPanel->getWidth() > 0 && playerPanel->getHeight() > 0)
        setSize(playerPanel->getWidth(), playerPanel->getHeight());
    refreshControls();
    setResizable(false, false);
    // Meters are fed only once a layout has been built.
    startTimer(kMeterTimer, kMeterIntervalMs);
    playerPanel->setVisible(true);
    if (noInstrumentsPanel != nullptr)
        noInstrumentsPanel->setVisible(false);
}

// Reads the engine into the panel without notifications, so nothing is
// written back; only a group label may make the first group current.
void CKovGUI::refreshControls()
{
    if (playerPanel == nullptr)
        return;
    auto& engine = owner.engine;
    for (auto* knob : playerPanel->knobs) {
        const auto id = idProperty(*knob);
        // Only the first group named by the control's selection text is read; the setters write to
        // every selected group.
        const auto* group = controls::firstSelectedGroup(engine, selectionText(*knob));
        if (controls::isSkewedKnob(id))
            knob->setSkewFactor(0.2);
        knob->setValue(controls::getControlValue(engine, group, id), juce::dontSendNotification);
        const double reset = controls::getDefaultControlValue(id);
        // A negative default means the knob has no double-click reset.
        knob->setDoubleClickReturnValue(reset >= 0.0, reset >= 0.0 ? reset : 0.0);
    }
    for (auto* fader : playerPanel->faders) {
        const auto* group = controls::firstSelectedGroup(engine, selectionText(*fader));
        const auto v = static_cast<float>(controls::getControlValue(engine, group, idProperty(*fader)));
        // Set with notify false, so faderValueChanged is not called and nothing is written back to
        // the engine.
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
    // Labels with id 1 get their own pass before ids 2 and 3, so those later labels read the
    // engine after the first pass has run.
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

void CKovGUI::handleAsyncUpdate()
{
    // A refresh requested during a load, or before a panel exists, is dropped.
    if (owner.isLoadingInstrument() || playerPanel == nullptr)
        return;
    refreshControls();
}

void CKovGUI::updateMeters()
{
    if (playerPanel != nullptr) {
        for (auto* meter : playerPanel->meters) {
            const int id = controlId(*meter);
            float level = kSilenceDb;
            // Meter ids from kFirstMeterId to kLastMeterId read the peak at index id - 1; any
            // other id stays at silence.
            if (id >= kFirstMeterId && id <= kLastMeterId) {
                const float peak = owner.getMeterPeak(id - 1);
                // Example: a peak of 0.1 gives -20 dB, while a peak of 0 stays at kSilenceDb.
                if (peak > 0.0f)
                    level = std::max(20.0f * std::log10(peak), kSilenceDb);
            }
            // Only a higher level is passed on; the shared driver lowers the meters between ticks.
            if (level > meter->getLevel()) {
                meter->setLevel(level);
                meter->repaint();
            }
        }
    }
    // Peaks are cleared on every tick, even with no panel, so each tick shows only what arrived
    // since the last one.
    owner.clearMeterPeaks();
}

void CKovGUI::timerCallback(int timerID)
{
    if (timerID == kMeterTimer) {
        updateMeters();
    } else if (timerID == kOverlayTimer) {
        // The delayed overlay appears only if the load is still running when the delay ends; the
        // timer is stopped after one tick.
        if (owner.isLoadingInstrument())
            showOverlayNow();
        stopTimer(kOverlayTimer);
    }
}

void CKovGUI::showOverlayNow()
{
    loadingOverlay->showIn(*this);
}

void CKovGUI::setOverlayColour(juce::Colour colour)
{
    loadingOverlay->setBackgroundColour(colour);
}

void CKovGUI::showLoadingOverlay(int delayMs)
{
    // A delay restarts the overlay timer, so a load that finishes and hides the overlay first
    // never shows it; a delay of zero shows the overlay at once.
    if (delayMs != 0) {
        stopTimer(kOverlayTimer);
        startTimer(kOverlayTimer, delayMs);
        return;
    }
    if (owner.isLoadingInstrument())
        showOverlayNow();
}

void CKovGUI::hideLoadingOverlay()
{
    loadingOverlay->hide();
    stopTimer(kOverlayTimer);
}

void CKovGUI::setLoadProgress(double fraction)
{
    loadingOverlay->progress = fraction;
}

void CKovGUI::showAlert(const juce::String& title, const juce::String& message)
{
    // An installed alertHandler takes every alert in place of the message box.
    if (alertHandler) {
        alertHandler(title, message);
        return;
    }
    juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::NoIcon, title, message, "OK");
}

void CKovGUI::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(kBackground));
}

void CKovGUI::visibilityChanged()
{
    showingHostNotes = isVisible();
}

// Audio thread, under the processor's editor lock: the keyboard state's
// locking calls show the key (its listener ignores calls off the message
// thread), and the message carries the rest to the message thread.
void CKovGUI::reflectHostMidi(const juce::MidiMessage& message)
{
    if (playerPanel != nullptr) {
        if (message.isNoteOn())
            playerPanel->keyboardState.noteOn(message.getChannel(), message.getNoteNumber(), message.getFloatVelocity());
        else if (message.isNoteOff())
            playerPanel->keyboardState.noteOff(message.getChannel(), message.getNoteNumber(), 0.0f);
    }
    // The message is posted even with no panel; handleMessage then ignores it.
    postNoteMessage(message);
}

void CKovGUI::postNoteMessage(const juce::MidiMessage& message)
{
    // postMessage takes ownership of the message and delivers it to handleMessage on the message
    // thread.
    postMessage(new CNoteButtonMessage(message));
}

void CKovGUI::handleMessage(const juce::Message& posted)
{
    // Messages of another type, empty MIDI messages and a missing panel are ignored; missing data
    // bytes read as 0.
    const auto* carried = dynamic_cast<const CNoteButtonMessage*>(&posted);
    if (carried == nullptr || playerPanel == nullptr || carried->message.getRawDataSize() < 1)
        return;
    const auto* data = carried->message.getRawData();
    const int size = carried->message.getRawDataSize();
    // The channel nibble is dropped, so notes on any channel move the buttons.
    const int type = data[0] & 0xF0;
    const int d1 = size > 1 ? data[1] : 0;
    const int d2 = size > 2 ? data[2] : 0;

    if (type == 0x80 || type == 0x90) {
        for (auto* button : playerPanel->buttons) {
            const auto* note = button->getProperties().getVarPointer("10");
            if (controlId(*button) != kNoteButtonId || note == nullptr || layout::readInteger(note->toString()) != d1)
                continue;
            // The temporary name tells buttonStateChanged that this change only shows a note, so
            // it queues no note of its own.
            button->setName(kReflectingName);
            // A note-on with velocity 0 counts as a release.
            button->setState(type == 0x90 && d2 > 0 ? juce::Button::buttonDown : juce::Button::buttonNormal);
            button->setName({});
        }
    }
    for (auto* knob : playerPanel->knobs) {
        const int id = controlId(*knob);
        // A knob with an id from kControllerKnobBase up follows the controller numbered id -
        // kControllerKnobBase; a value of 127 becomes 1.0.
        if (id >= kControllerKnobBase && type == 0xB0) {
            if (id - kControllerKnobBase == d1)
                knob->setValue(d2 / 127.0, juce::dontSendNotification);
        } else if (type == 0xE0 && id == kBendKnobId) {
            // Pitch bend is 14 bits, with the low 7 in d1 and the high 7 in d2. Example: d2 64, d1
            // 0 gives 8192 / 16383, about 0.5.
            knob->setValue(static_cast<float>(d2 * 128 + d1) / 16383.0f, juce::dontSendNotification);
        }
    }
}

void CKovGUI::engineChangedByEditor()
{
    owner.syncParametersFromEngine();
}

// The keyboard state also receives host notes on the audio thread; those are
// in the engine already, so only the message thread's own notes are queued.
void CKovGUI::handleNoteOn(juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity)
{
    // showingNoteButtonNote is set while a note button echoes its own note to the keyboard, so
    // that note is not queued twice.
    if (showingNoteButtonNote || !juce::MessageManager::getInstance()->isThisTheMessageThread())
        return;
    // The keyboard's channels 1 to 16 become 0 to 15, and a velocity of 0..1 is scaled to 0..127.
    owner.engine.enqueueMidi(0x90, (midiChannel - 1) & 15, midiNoteNumber, static_cast<int>(velocity * 127.0f), -1);
}

void CKovGUI::handleNoteOff(juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float)
{
    if (showingNoteButtonNote || !juce::MessageManager::getInstance()->isThisTheMessageThread())
        return;
    owner.engine.enqueueMidi(0x80, (midiChannel - 1) & 15, midiNoteNumber, 0, -1);
}

void CKovGUI::sliderValueChanged(juce::Slider* knob)
{
    const auto groups = controls::parseGroupSelection(owner.engine, selectionText(*knob));
    // Only a write the engine accepted is synced to the host parameters.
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
namespace {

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

// Maps effect toggle ids 200 to 203 to their fields; any other id, 204 included, selects the
// cabinet field, so callers check the range first.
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
    return juce::File::getSpecialLocation(juce::File::currentApplicationFile).getParentDirectory();
}

} // namespace

void CKovGUI::buttonClicked(juce::Button* button)
{
    const auto id = idProperty(*button);
    // A string id is a web link and an integer id a command; any other id is ignored.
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
    auto& engine = owner.engine;
    const bool toggles = button.getClickingTogglesState();
    const bool state = button.getToggleState();
    switch (id) {
    case kInstrumentMenu: showInstrumentMenu(); return;
    case kGroupMenu: showGroupMenu(); return;
    case kLoadInstrument: chooseInstrumentFile("Load Instrument", moduleFolder(), false); return;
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
        // A momentary note button does nothing here; buttonStateChanged plays it while it is held.
        if (toggles) {
            // The note is clamped to 0..127, and the button's toggle state picks note on or note
            // off.
            const int note = juce::jlimit(0, 127, layout::readInteger(button.getProperties()["10"].toString()));
            if (state)
                engine.enqueueMidi(0x90, 0, note, kButtonVelocity, -1);
            else
                engine.enqueueMidi(0x80, 0, note, 0, -1);
        }
        return;
    case kGroupReleaseTrigger:
    case kGroupMute:
    case kGroupActive: {
        // Each selected group is changed, then the engine is synced once, even when the selection
        // named no group.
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
    // Ids 200 to 204 act only on toggling buttons; any other id reaching here does nothing.
    if (toggles && id >= kFirstEffectToggle && id <= kLastEffectToggle) {
        // The chosen field is written through a member pointer, and the settings are applied to
        // the engine before the sync.
        engine.settings().*effectToggleField(id) = state ? 1 : 0;
        engine.applySettings();
        engineChangedByEditor();
    }
}

// A momentary note button plays while held. Its note is queued here once;
// the keyboard only shows it.
void CKovGUI::buttonStateChanged(juce::Button* button)
{
    // Only momentary note buttons act here, and not while handleMessage is setting their state to
    // show a note.
    if (controlId(*button) != kNoteButtonId || button->getClickingTogglesState()
        || button->getName() == kReflectingName)
        return;
    const int note = layout::readInteger(button->getProperties()["10"].toString());
    // Notes below 1 or above 127 are ignored.
    if (note < 1 || note > 127)
        return;
    // wasDown pairs each note-off with an earlier note-on, so a change to the normal or over state
    // without a press queues nothing.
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
        // The flag keeps handleNoteOn and handleNoteOff from queueing the note again when the
        // keyboard state reports it.
        const juce::ScopedValueSetter<bool> showing(showingNoteButtonNote, true);
        if (message.isNoteOn())
            playerPanel->keyboardState.noteOn(1, note, message.getFloatVelocity());
        else
            playerPanel->keyboardState.noteOff(1, note, 0.0f);
    }
    // The posted copy goes through handleMessage like a host note and moves every note button with
    // this note, this one included, under the reflecting name.
    postNoteMessage(message);
}

void CKovGUI::openLink(const juce::String& text)
{
    // The launcher is kept only when one was started; it replaces, and so releases, the previous
    // one.
    if (auto launcher = webaddress::open(text))
        browserLauncher = std::move(launcher);
}

void CKovGUI::mouseDown(const juce::MouseEvent& event)
{
    if (event.eventComponent == nullptr || event.eventComponent == this)
        return;
    const int id = controlId(*event.eventComponent);
    // A click on a control with id 1 opens the instrument menu, and one with id 2 opens the group
    // menu.
    if (id == 1)
        showInstrumentMenu();
    else if (id == 2)
        showGroupMenu();
}

void CKovGUI::mouseDoubleClick(const juce::MouseEvent& event)
{
    if (event.eventComponent == nullptr || event.eventComponent == this || controlId(*event.eventComponent) != 1)
        return;
    const auto stored = owner.getSettings().getValue(kLoadInstrumentKey);
    // Opens at the folder remembered from the last choice, or beside the plugin's own file when
    // none is stored.
    chooseInstrumentFile("Open Instrument", stored.isNotEmpty() ? juce::File(stored) : moduleFolder(), true);
}

void CKovGUI::chooseInstrumentFile(const juce::String& title, const juce::File& start, bool rememberFolder)
{
    chooser = std::make_unique<juce::FileChooser>(title, start, "*.tak", true);
    const int chooserFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    juce::Component::SafePointer<CKovGUI> self(this);
    chooser->launchAsync(chooserFlags, [self, rememberFolder](const juce::FileChooser& chosen) {
        // A cancel gives no results and loads nothing.
        if (self == nullptr || chosen.getResults().isEmpty())
            return;
        const auto file = chosen.getResult();
        self->owner.loadInstrument(-1, file.getFullPathName(), {}, false);
        if (rememberFolder)
            self->owner.getSettings().setValue(kLoadInstrumentKey, file.getParentDirectory().getFullPathName());
    });
}

void CKovGUI::showInstrumentMenu()
{
    const auto files = owner.getInstrumentFiles();
    if (files.isEmpty())
        return;
    juce::StringArray paths;
    for (const auto& file : files)
        paths.add(file.getFullPathName());
    const auto loaded = owner.getLoadedInstrumentPath();
    auto item = [&](juce::PopupMenu& menu, int index) {
        // Menu ids are index + 1 because id 0 means the menu was dismissed; the loaded instrument
        // is ticked.
        menu.addItem(index + 1, owner.getProgramName(index), true, paths[index] == loaded);
    };
    const auto folders = groupInstrumentsByFolder(paths, juce::File::getSeparatorChar());
    juce::PopupMenu menu;
    // A single folder gives a flat menu; several give one submenu per folder.
    if (folders.size() == 1) {
        for (int index : folders.front().files)
            item(menu, index);
    } else {
        for (const auto& folder : folders) {
            juce::PopupMenu sub;
            for (int index : folder.files)
                item(sub, index);
            menu.addSubMenu(folder.title, sub);
        }
    }
    juce::Component::SafePointer<CKovGUI> self(this);
    menu.showMenuAsync({}, [self](int chosen) {
        if (self != nullptr && chosen > 0)
            self->owner.loadInstrument(chosen - 1, {}, {}, false);
    });
}

void CKovGUI::showGroupMenu()
{
    auto& engine = owner.engine;
    if (engine.groupCount() == 0)
        return;
    juce::PopupMenu menu;
    for (int i = 0; i < engine.groupCount(); ++i) {
        const auto* group = engine.groupAt(i);
        juce::String name;
        // Each byte of a group name becomes one character, as in ISO 8859-1.
        for (const unsigned char c : group->name)
            name += static_cast<juce::juce_wchar>(c);
        menu.addItem(i + 1, name, true, group == engine.currentGroup());
    }
    juce::Component::SafePointer<CKovGUI> self(this);
    menu.showMenuAsync({}, [self](int chosen) {
        if (self != nullptr && chosen > 0)
            self->selectGroup(chosen - 1);
    });
}

void CKovGUI::selectGroup(int index)
{
    controls::selectGroup(owner.engine, index);
    engineChangedByEditor();
}

juce::String CKovGUI::informationText(const juce::String& vendor, bool instrumentLoaded)
{
    const int version = MInstrument::engineVersion();
    // Example: an engine version of 215 shows as 2.15.
    return "Vendor: " + (instrumentLoaded ? vendor : juce::String("No instrument loaded")) + "\n"
           + "Engine Version: " + juce::String(version / 100.0, 2) + "\n"
           + "Player Version: " + kovwin::identity::versionString;
}

void CKovGUI::showInformationWindow()
{
    const bool loaded = owner.getLoadedInstrumentPath().isNotEmpty();
    auto* window = new juce::AlertWindow(owner.getName(), informationText(owner.getVendorName(), loaded),
                                         juce::MessageBoxIconType::NoIcon);
    // The stored colour is made opaque, and the text takes its most contrasting colour.
    const juce::Colour background(static_cast<juce::uint32>(owner.engine.settings().backgroundColour) | 0xff000000u);
    window->setColour(juce::AlertWindow::backgroundColourId, background);
    window->setColour(juce::AlertWindow::textColourId, background.contrasting(1.0f));
    window->addButton("OK", 1, juce::KeyPress(juce::KeyPress::returnKey));
    // The last argument makes the window delete itself when it is dismissed.
    window->enterModalState(true, nullptr, true);
}
