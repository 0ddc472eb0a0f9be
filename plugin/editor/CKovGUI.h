#pragma once

#include "editor/CLoadingComponent.h"
#include "editor/CPlayerGUI.h"
#include "plugin/editor/ControlModel.h"
#include "editor/HostMidiFifo.h"
#include "editor/PlatformFileChooser.h"
#include "editor/RFaderDelegate.h"
#include "engine/control/MControlInbox.h"
#include "plugin/CKovEditorLink.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class CKov;

// The note-on or note-off of a momentary note button, delivered at the
// message thread's next turn to show on the panel's other controls of that
// note. (Host MIDI reaches the editor through its HostMidiFifo instead.)
class CNoteButtonMessage : public juce::Message {
public:
    explicit CNoteButtonMessage(const juce::MidiMessage& m) : message(m) {}
    juce::MidiMessage message;
};

// The plug-in's editor window: the instrument's player panel (or, when the
// processor found no instruments, a panel that asks for a folder) with the
// loading overlay in front while a load runs. It drives the meters from the
// processor's peaks and shows host notes on the panel's note buttons and
// controller knobs.
//
// Message thread only, except where a call says otherwise.
class CKovGUI : public juce::AudioProcessorEditor,
                public CKovEditorLink,
                public juce::MidiKeyboardState::Listener,
                public juce::Slider::Listener,
                public juce::Button::Listener,
                public juce::ComboBox::Listener,
                public RFaderDelegate,
                public juce::MessageListener,
                public juce::MultiTimer {
public:
    static constexpr int kInitialWidth = 600;
    static constexpr int kInitialHeight = 250;
    static constexpr juce::uint32 kBackground = 0xffd3d3d3;
    static constexpr int kMeterTimer = 1;
    static constexpr int kOverlayTimer = 2;
    static constexpr int kMeterIntervalMs = 50;
    static constexpr float kSilenceDb = -100.0f;

    explicit CKovGUI(CKov& owner);
    ~CKovGUI() override;

    // Builds the player panel from a loaded instrument's description; the
    // panel reads nothing else of the instrument (names come from the user
    // model).
    void instrumentLoaded(std::shared_ptr<const PanelDescription> panel) override;
    // Shows the user model's values on the panel's controls; writes nothing
    // (but a group label may make the first group current).
    void refreshControls();
    void updateMeters();

    // CKovEditorLink.
    bool isShowingHostNotes() const override { return showingHostNotes.load(); }
    void reflectHostMidi(const juce::MidiMessage& message) override;
    void setOverlayColour(juce::Colour colour) override;
    void showLoadingOverlay(int delayMs) override;
    void hideLoadingOverlay() override;
    void setLoadProgress(double fraction) override;
    void showAlert(const juce::String& title, const juce::String& message) override;

    // Where alerts go; unset, they open an asynchronous alert window.
    std::function<void(const juce::String& title, const juce::String& message)> alertHandler;

    // Message thread: carries one MIDI message to handleMessage.
    void postNoteMessage(const juce::MidiMessage& message);

    CPlayerGUI* getPlayerPanel() const { return playerPanel; }
    juce::Component* getNoInstrumentsPanel() const { return noInstrumentsPanel; }
    CLoadingComponent& getLoadingOverlay() { return *loadingOverlay; }

    void paint(juce::Graphics&) override;
    void visibilityChanged() override;
    void mouseDown(const juce::MouseEvent&) override;
    void mouseDoubleClick(const juce::MouseEvent&) override;

    // Commands (message thread). Menus, choosers and the information window
    // are asynchronous: they return at once and act when the user answers.
    void showInstrumentMenu();
    void showGroupMenu();
    void showInformationWindow();
    // The menus as they would open now (empty when there is nothing to
    // choose); a chosen item's ID is its list index + 1.
    juce::PopupMenu instrumentMenu();
    juce::PopupMenu groupMenu() const;
    // What the information window shows.
    struct InformationWindowContent {
        juce::String title;
        juce::String message;
        juce::Colour background;
        juce::Colour text;
    };
    InformationWindowContent informationWindowContent() const;
    // The information window's three lines.
    static juce::String informationText(const juce::String& vendor, bool instrumentLoaded);
    // Where the instrument and folder choosers go; the default opens the
    // platform's dialog. Answers arriving after the editor is gone are
    // dropped.
    using FileChooserFunction = std::function<void(const FileChooserRequest&, FileChooserAnswer)>;
    void setFileChooser(FileChooserFunction chooser) { fileChooser = std::move(chooser); }
    // Makes the group at index the only active and the current group.
    void selectGroup(int index);
    // The settings key of the folder of the last instrument opened by name.
    static constexpr const char* kLoadInstrumentKey = "load instrument";

    // Listener interfaces.
    void handleNoteOn(juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity) override;
    void handleNoteOff(juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity) override;
    void sliderValueChanged(juce::Slider*) override;
    void sliderDragStarted(juce::Slider*) override;
    void sliderDragEnded(juce::Slider*) override;
    void buttonClicked(juce::Button*) override;
    void buttonStateChanged(juce::Button*) override;
    void comboBoxChanged(juce::ComboBox*) override;
    void faderValueChanged(RFader*, bool final) override;
    void faderDragStarted(RFader*) override;
    void faderDragEnded(RFader*) override;
    void handleMessage(const juce::Message&) override;
    void timerCallback(int timerID) override;

private:
    void buildNoInstrumentsPanel();
    void chooseInstrumentFolder();
    void showOverlayNow();
    // The meter timer, on a refresh request: the controls show the model,
    // unless a load is about to replace the panel.
    void refreshFromModel();
    // After the editor changed the user model: the panel shows it, and the
    // host parameters control drives (if any) follow it as the user's edit
    // (see PanelEdits).
    void modelChangedByEditor();
    void modelChangedByEditor(const juce::Component& control, control::Widget widget);
    // The host parameters (indexes in host order) that a control drives:
    // its field's, of each group its selection names when a group field.
    std::vector<int> hostParametersOf(const juce::Component& control, control::Widget widget);
    void writeControl(const juce::Component& control, double v);
    // A fresh copy of the user model, kept for the calls that follow.
    const MControlInbox::View& currentModel();
    void runButtonCommand(juce::Button& button, int id);
    void chooseInstrumentFile(const juce::String& title, const juce::File& start, bool rememberFolder);
    void openLink(const juce::String& text);
    void showHostMidi(const juce::MidiMessage& message);
    void showMenu(juce::PopupMenu menu, void (CKovGUI::*pick)(int));
    void loadListedInstrument(int index);
    void showOnControls(const juce::MidiMessage& message);

    CKov& owner;
    // The copy of the user model the panel shows (reused, so a refresh
    // allocates only when the group count grows).
    MControlInbox::View model;
    CPlayerGUI* playerPanel = nullptr;
    std::unique_ptr<CLoadingComponent> loadingOverlay;
    juce::Component* noInstrumentsPanel = nullptr;
    std::unique_ptr<juce::FileChooser> platformChooser;
    FileChooserFunction fileChooser = [this](const FileChooserRequest& request, FileChooserAnswer answer) {
        launchPlatformChooser(platformChooser, request, std::move(answer));
    };
    std::atomic<bool> showingHostNotes { false };
    std::unique_ptr<juce::ChildProcess> browserLauncher;
    // Host notes, controllers and bends from the audio thread, shown at the
    // meters' next tick.
    HostMidiFifo hostMidi;
    // Set while the keyboard shows a note the engine already has (a note
    // button's own, or a host note): its listener must not queue it again.
    bool showingNoteButtonNote = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CKovGUI)
};
