#include "plugin/editor/CKovGUI.h"

#include "plugin/editor/PanelControlIds.h"
#include "plugin/editor/ControlProperties.h"
#include "plugin/MessageThreadRule.h"

namespace {

constexpr int kChooseButtonWidth = 150;
constexpr int kChooseButtonHeight = 30;
constexpr int kNoInstrumentsLabelMargin = 60;

} // namespace

using panel::controlId;
using panel::kReflectingName;

CKovGUI::CKovGUI(juce::AudioProcessor& shell, const EditorParts& parts)
    : juce::AudioProcessorEditor(shell)
    , instruments(parts.instruments)
    , imports(parts.imports)
    , meters(parts.meters)
    , settings(parts.settings)
    , refreshRequest(parts.panel.refresh)
    , model(parts.panel.model)
    , edits(parts.panel.edits)
    , engineVersion(parts.engineVersion)
    , controller(parts.panel, noteMirror)
{
    setSize(kInitialWidth, kInitialHeight);

    CPlayerListeners listeners;
    listeners.keyboard = &controller;
    listeners.slider = &controller;
    listeners.button = this;
    listeners.combo = &controller;
    listeners.fader = &controller;
    listeners.labelMouse = this;
    auto panel = std::make_unique<CPlayerGUI>(listeners);
    panel->showAlert = [this](const juce::String& title, const juce::String& text) { postAlert(title, text); };
    playerPanel = panel.release();
    controller.setPanel(playerPanel);
    noteMirror.setPanel(playerPanel);
    addAndMakeVisible(playerPanel);

    if (instruments.instrumentLibrary()->isEmpty()) {
        buildNoInstrumentsPanel();
        playerPanel->setVisible(false);
    }

    loadingOverlay = std::make_unique<CLoadingComponent>();

    // Registered before the load state is read: a load that ends meanwhile
    // either still finds this editor (and tells it the load ended, on this
    // thread, after the constructor) or has already cleared the loading flag
    // read below. Registered after the check, a load ending between the two
    // would leave the overlay up and the panel empty.
    instruments.loadEvents().addListener(loadEvents);
    instruments.attachEditor(this);

    if (instruments.isLoadingInstrument())
        showOverlayNow();

    if (!instruments.isLoadingInstrument() && instruments.getLoadedInstrumentPath().isNotEmpty())
        showPanel(instruments.panelDescription());

    reloadWhenShown = !instruments.didLastLoadSucceed();
}

// The reload of the last good instrument waits until the view is on the
// host's window: its end resizes this editor, and a host may still be
// asking the new view for its size on its own thread until then (JUCE's
// Linux wrapper runs its messages on a thread of its own until the view is
// attached to the host's run loop).
void CKovGUI::parentHierarchyChanged()
{
    if (!reloadWhenShown || getPeer() == nullptr)
        return;
    reloadWhenShown = false;
    instruments.reloadLastGoodInstrument();
}

CKovGUI::~CKovGUI()
{
    // From here on neither the audio thread nor the loader reaches this
    // editor; the processor waits for a host note being queued.
    instruments.loadEvents().removeListener(loadEvents.get());
    loadEvents->sever();
    instruments.detachEditor(this);
    hideWaitCursor();
    // A control held while the window closes never sees its release.
    edits.endAll();
    stopTimer(kMeterTimer);
    stopTimer(kOverlayTimer);
    platformChooser.reset();
    loadingOverlay.reset();
    controller.setPanel(nullptr);
    noteMirror.setPanel(nullptr);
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
            self->instruments.scanInstrumentFolder(folder.getFullPathName());
    });
}

// A layout that failed to build leaves a panel of no size; the editor then
// keeps its own size instead of shrinking to an invisible 0 x 0 window.
void CKovGUI::instrumentLoaded(std::shared_ptr<const PanelDescription> panel)
{
    kovwin::expectMessageThread("CKovGUI::instrumentLoaded");
    if (playerPanel == nullptr)
        return;
    // The controls being rebuilt may be held: their edits end here.
    edits.endAll();
    showPanel(std::move(panel));
}

void CKovGUI::showPanel(std::shared_ptr<const PanelDescription> panel)
{
    if (playerPanel == nullptr)
        return;
    playerPanel->loadLayout(std::move(panel));
    if (playerPanel->getWidth() > 0 && playerPanel->getHeight() > 0)
        setSize(playerPanel->getWidth(), playerPanel->getHeight());
    controller.refresh();
    setResizable(false, false);
    startTimer(kMeterTimer, kMeterIntervalMs);
    playerPanel->setVisible(true);
    if (noInstrumentsPanel != nullptr)
        noInstrumentsPanel->setVisible(false);
}

void CKovGUI::refreshFromModel()
{
    if (instruments.isLoadingInstrument() || playerPanel == nullptr)
        return;
    controller.refresh();
}

// A meter without a peak of its own (no control ID, or one outside the
// peaks) is raised to silence, so it only falls.
void CKovGUI::updateMeters()
{
    kovwin::expectMessageThread("CKovGUI::updateMeters");
    if (playerPanel != nullptr) {
        for (auto* meter : playerPanel->meters) {
            const int index = panel::meterIndex(controlId(*meter));
            meter->setLevelFromGain(index >= 0 ? meters.peak(index) : 0.0f);
        }
    }
    meters.clear();
}

void CKovGUI::timerCallback(int timerID)
{
    kovwin::expectMessageThread("CKovGUI::timerCallback");
    if (timerID == kMeterTimer) {
        // Raised by any thread (the audio thread too) when the model or the
        // engine's groups changed; the refresh runs here, before the host's
        // controllers of this tick are shown over it.
        if (refreshRequest.take())
            refreshFromModel();
        noteMirror.showQueuedHostMidi();
        updateMeters();
        importing.showProgress();
    } else if (timerID == kOverlayTimer) {
        if (instruments.isLoadingInstrument())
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
    kovwin::expectMessageThread("CKovGUI::setOverlayColour");
    loadingOverlay->setBackgroundColour(colour);
}

void CKovGUI::showLoadingOverlay(int delayMs)
{
    kovwin::expectMessageThread("CKovGUI::showLoadingOverlay");
    if (delayMs != 0) {
        stopTimer(kOverlayTimer);
        startTimer(kOverlayTimer, delayMs);
        return;
    }
    if (instruments.isLoadingInstrument())
        showOverlayNow();
}

void CKovGUI::hideLoadingOverlay()
{
    kovwin::expectMessageThread("CKovGUI::hideLoadingOverlay");
    loadingOverlay->hide();
    stopTimer(kOverlayTimer);
}

void CKovGUI::setLoadProgress(double fraction)
{
    kovwin::expectMessageThread("CKovGUI::setLoadProgress");
    loadingOverlay->progress = fraction;
}

void CKovGUI::userAskedDuringLoad()
{
    kovwin::expectMessageThread("CKovGUI::userAskedDuringLoad");
    hideWaitCursor();
}

void CKovGUI::loadRequested()
{
    kovwin::expectMessageThread("CKovGUI::loadRequested");
    showLoadingOverlay(kLoadingOverlayDelayMs);
}

void CKovGUI::loadColourKnown(juce::Colour colour)
{
    kovwin::expectMessageThread("CKovGUI::loadColourKnown");
    setOverlayColour(colour);
    if (!showingWaitCursor)
        juce::MouseCursor::showWaitCursor();
    showingWaitCursor = true;
}

void CKovGUI::hideWaitCursor()
{
    if (showingWaitCursor)
        juce::MouseCursor::hideWaitCursor();
    showingWaitCursor = false;
}

void CKovGUI::loadFinished(const LoadOutcome& outcome)
{
    kovwin::expectMessageThread("CKovGUI::loadFinished");
    hideWaitCursor();
    hideLoadingOverlay();
    instrumentLoaded(outcome.panel);
}

// Names the file this job failed on, not whatever was requested since.
void CKovGUI::loadFailed(const LoadOutcome& outcome)
{
    kovwin::expectMessageThread("CKovGUI::loadFailed");
    hideWaitCursor();
    hideLoadingOverlay();
    juce::String message = "Unable to load this instrument: " + outcome.path;
    if (!outcome.detail.empty())
        message << "\n" << juce::String::fromUTF8(outcome.detail.c_str());
    showAlert(processor.getName(), message);
}

void CKovGUI::showAlert(const juce::String& title, const juce::String& message)
{
    kovwin::expectMessageThread("CKovGUI::showAlert");
    postAlert(title, message);
}

void CKovGUI::postAlert(const juce::String& title, const juce::String& message)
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
    noteMirror.setShowingHostNotes(isVisible());
}
