#include "plugin/editor/CKovGUI.h"

#include "editor/LayoutValues.h"
#include "engine/control/PanelControls.h"
#include "plugin/editor/ControlProperties.h"
#include "plugin/CKov.h"

#include <cmath>

namespace {

constexpr int kChooseButtonWidth = 150;
constexpr int kChooseButtonHeight = 30;
constexpr int kNoInstrumentsLabelMargin = 60;

} // namespace

using namespace controlproperties;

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
    auto panel = std::make_unique<CPlayerGUI>(listeners);
    panel->showAlert = [this](const juce::String& title, const juce::String& text) { showAlert(title, text); };
    playerPanel = panel.release();
    addAndMakeVisible(playerPanel);

    if (owner.instrumentLibrary()->isEmpty()) {
        buildNoInstrumentsPanel();
        playerPanel->setVisible(false);
    }

    loadingOverlay = std::make_unique<CLoadingComponent>();

    // Registered before the load state is read: a load that ends meanwhile
    // either still finds this editor (and tells it the load ended, on this
    // thread, after the constructor) or has already cleared the loading flag
    // read below. Registered after the check, a load ending between the two
    // would leave the overlay up and the panel empty.
    owner.attachEditor(this);

    if (owner.isLoadingInstrument())
        showOverlayNow();

    if (!owner.isLoadingInstrument() && owner.getLoadedInstrumentPath().isNotEmpty())
        instrumentLoaded(owner.panelDescription());

    if (!owner.didLastLoadSucceed())
        owner.loadInstrument(-1, owner.getLoadedInstrumentPath());
}

CKovGUI::~CKovGUI()
{
    // From here on neither the audio thread nor the loader reaches this
    // editor; the processor waits for a mirrored note in progress.
    owner.detachEditor(this);
    // A control held while the window closes never sees its release.
    owner.panelEdits().endAll();
    stopTimer(kMeterTimer);
    stopTimer(kOverlayTimer);
    platformChooser.reset();
    loadingOverlay.reset();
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
    const FileChooserRequest request { "Locate instrument folder",
                                       juce::File::getSpecialLocation(juce::File::userHomeDirectory), {}, true };
    juce::Component::SafePointer<CKovGUI> self(this);
    fileChooser(request, [self](const juce::File& folder) {
        if (self != nullptr && folder != juce::File() && folder.exists())
            self->owner.scanInstrumentFolder(folder.getFullPathName());
    });
}

// A layout that failed to build leaves a panel of no size; the editor then
// keeps its own size instead of shrinking to an invisible 0 x 0 window.
void CKovGUI::instrumentLoaded(std::shared_ptr<const PanelDescription> panel)
{
    if (playerPanel == nullptr)
        return;
    // The controls being rebuilt may be held: their edits end here.
    owner.panelEdits().endAll();
    playerPanel->loadLayout(std::move(panel));
    if (playerPanel->getWidth() > 0 && playerPanel->getHeight() > 0)
        setSize(playerPanel->getWidth(), playerPanel->getHeight());
    refreshControls();
    setResizable(false, false);
    startTimer(kMeterTimer, kMeterIntervalMs);
    playerPanel->setVisible(true);
    if (noInstrumentsPanel != nullptr)
        noInstrumentsPanel->setVisible(false);
}

void CKovGUI::refreshFromModel()
{
    if (owner.isLoadingInstrument() || playerPanel == nullptr)
        return;
    refreshControls();
}

void CKovGUI::updateMeters()
{
    if (playerPanel != nullptr) {
        for (auto* meter : playerPanel->meters) {
            const int index = control::meterIndex(controlId(*meter));
            float level = kSilenceDb;
            if (index >= 0) {
                const float peak = owner.getMeterPeak(index);
                if (peak > 0.0f)
                    level = std::max(20.0f * std::log10(peak), kSilenceDb);
            }
            if (level > meter->getLevel()) {
                meter->setLevel(level);
                meter->repaint();
            }
        }
    }
    owner.clearMeterPeaks();
}

void CKovGUI::timerCallback(int timerID)
{
    if (timerID == kMeterTimer) {
        // Raised by any thread (the audio thread too) when the model or the
        // engine's groups changed; the refresh runs here, before the host's
        // controllers of this tick are shown over it.
        if (owner.takeEditorRefreshRequest())
            refreshFromModel();
        hostMidi.drain([this](const juce::MidiMessage& message) { showHostMidi(message); });
        updateMeters();
    } else if (timerID == kOverlayTimer) {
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
    if (alertHandler) {
        alertHandler(title, message);
        return;
    }
    // Posted, never opened from here: the editor may be built on a host thread
    // that holds the message-manager lock (JUCE's Linux VST3 wrapper does so),
    // and opening a window there waits for the message thread that the lock
    // holds back, for ever.
    juce::MessageManager::callAsync([title, message] {
        juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::NoIcon, title, message, "OK");
    });
}

void CKovGUI::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(kBackground));
}

void CKovGUI::visibilityChanged()
{
    showingHostNotes = isVisible();
}

// Audio thread, under the processor's editor lock: queued without
// allocating or locking, shown on the message thread at the meters' tick.
void CKovGUI::reflectHostMidi(const juce::MidiMessage& message)
{
    hostMidi.push(message);
}

void CKovGUI::showHostMidi(const juce::MidiMessage& message)
{
    if (playerPanel == nullptr)
        return;
    if (message.isNoteOnOrOff()) {
        const juce::ScopedValueSetter<bool> showing(showingNoteButtonNote, true);
        if (message.isNoteOn())
            playerPanel->keyboardState.noteOn(message.getChannel(), message.getNoteNumber(), message.getFloatVelocity());
        else
            playerPanel->keyboardState.noteOff(message.getChannel(), message.getNoteNumber(), 0.0f);
    }
    showOnControls(message);
}

void CKovGUI::postNoteMessage(const juce::MidiMessage& message)
{
    postMessage(new CNoteButtonMessage(message));
}

void CKovGUI::handleMessage(const juce::Message& posted)
{
    if (const auto* carried = dynamic_cast<const CNoteButtonMessage*>(&posted))
        showOnControls(carried->message);
}

// The note buttons of a note, the knobs of a controller, the bend knob.
void CKovGUI::showOnControls(const juce::MidiMessage& message)
{
    if (playerPanel == nullptr || message.getRawDataSize() < 1)
        return;
    const auto* data = message.getRawData();
    const int size = message.getRawDataSize();
    const int type = data[0] & 0xF0;
    const int d1 = size > 1 ? data[1] : 0;
    const int d2 = size > 2 ? data[2] : 0;

    if (type == 0x80 || type == 0x90) {
        for (auto* button : playerPanel->buttons) {
            const auto* note = button->getProperties().getVarPointer("10");
            if (controlId(*button) != control::noteButton || note == nullptr
                || layout::readInteger(note->toString()) != d1)
                continue;
            button->setName(kReflectingName);
            button->setState(type == 0x90 && d2 > 0 ? juce::Button::buttonDown : juce::Button::buttonNormal);
            button->setName({});
        }
    }
    for (auto* knob : playerPanel->knobs) {
        const int id = controlId(*knob);
        if (type == 0xB0) {
            if (control::controllerOfKnob(id) == d1)
                knob->setValue(d2 / 127.0, juce::dontSendNotification);
        } else if (type == 0xE0 && id == control::bendKnob) {
            knob->setValue(static_cast<float>(d2 * 128 + d1) / 16383.0f, juce::dontSendNotification);
        }
    }
}
