#pragma once

#include "editor/CLoadingComponent.h"
#include "editor/CPlayerGUI.h"
#include "editor/PlatformFileChooser.h"
#include "plugin/CKovEditorLink.h"
#include "plugin/LoadListener.h"
#include "plugin/editor/EditorLoadEvents.h"
#include "plugin/editor/EditorParts.h"
#include "plugin/editor/HostNoteMirror.h"
#include "plugin/editor/ImportCommand.h"
#include "plugin/editor/PanelController.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

// The plug-in's editor window: the instrument's player panel (or, when the
// processor found no instruments, a panel that asks for a folder) with the
// loading overlay in front while a load runs. It drives the meters from the
// processor's peaks, runs the commands of the panel's buttons and labels
// (menus, choosers, the information window, links), and hands the panel's
// values to its PanelController and the host's notes to its HostNoteMirror.
// It works with the parts the processor hands it (EditorParts.h), never the
// processor's whole face or the engine.
//
// Message thread only, except where a call says otherwise. A host may build
// (and destroy) the editor on its own thread while it holds the
// message-manager lock (JUCE's Linux VST3 wrapper does so): the constructor,
// and what it calls, run there then.
class CKovGUI : public juce::AudioProcessorEditor,
                public CKovEditorLink,
                public juce::Button::Listener,
                public juce::MultiTimer {
public:
    static constexpr int kInitialWidth = 600;
    static constexpr int kInitialHeight = 250;
    static constexpr juce::uint32 kBackground = 0xffd3d3d3;
    static constexpr int kMeterTimer = 1;
    static constexpr int kOverlayTimer = 2;
    static constexpr int kMeterIntervalMs = 50;
    // How long a load runs before the loading overlay shows.
    static constexpr int kLoadingOverlayDelayMs = 1000;

    // parts outlive the window; processor is the one the window belongs to.
    CKovGUI(juce::AudioProcessor& processor, const EditorParts& parts);
    ~CKovGUI() override;

    // Builds the player panel from a loaded instrument's description; the
    // panel reads nothing else of the instrument (names come from the user
    // model).
    void instrumentLoaded(std::shared_ptr<const PanelDescription> panel);
    // Raises each meter to its peak and clears the peaks.
    void updateMeters();

    // CKovEditorLink: the audio thread's two calls (see there).
    bool isShowingHostNotes() const override { return noteMirror.isShowingHostNotes(); }
    void reflectHostMidi(const juce::MidiMessage& message) override { noteMirror.reflectHostMidi(message); }

    // The loader's events (through EditorLoadEvents), on the message thread:
    // the overlay waits its delay, takes the instrument's colour and the
    // wait cursor, shows progress; the end hides both, and shows the new
    // panel or an alert naming the file that failed.
    void loadRequested();
    void loadColourKnown(juce::Colour colour);
    void setLoadProgress(double fraction);
    // The load waits for the user's answer in a chooser of its own: the
    // pointer is no longer the wait cursor, which would show over it.
    void userAskedDuringLoad();
    void loadFinished(const LoadOutcome& outcome);
    void loadFailed(const LoadOutcome& outcome);
    void setOverlayColour(juce::Colour colour);
    void showLoadingOverlay(int delayMs);
    void hideLoadingOverlay();
    void showAlert(const juce::String& title, const juce::String& message);

    // Where alerts go; unset, they open an asynchronous alert window.
    std::function<void(const juce::String& title, const juce::String& message)> alertHandler;

    // What shows host notes on the panel.
    HostNoteMirror& hostNotes() { return noteMirror; }

    CPlayerGUI* getPlayerPanel() const { return playerPanel; }
    juce::Component* getNoInstrumentsPanel() const { return noInstrumentsPanel; }
    CLoadingComponent& getLoadingOverlay() { return *loadingOverlay; }

    void paint(juce::Graphics&) override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;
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
    // What choosing the instrument menu's item at index (its ID - 1) does.
    void instrumentMenuChosen(int index);
    // The import's file chooser; the chosen file is imported.
    void chooseImportSource();
    const ImportCommand& importCommand() const { return importing; }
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
    static juce::String informationText(const juce::String& vendor, bool instrumentLoaded, int version);
    // Where the instrument and folder choosers go; the default opens the
    // platform's dialog. Answers arriving after the editor is gone are
    // dropped.
    using FileChooserFunction = std::function<void(const FileChooserRequest&, FileChooserAnswer)>;
    void setFileChooser(FileChooserFunction chooser) { fileChooser = std::move(chooser); }
    // Makes the group at index the only active and the current group.
    void selectGroup(int index) { controller.selectGroup(index); }
    // The settings key of the folder of the last instrument opened by name.
    static constexpr const char* kLoadInstrumentKey = "load instrument";

    // Listener interfaces.
    void buttonClicked(juce::Button*) override;
    void buttonStateChanged(juce::Button*) override;
    void timerCallback(int timerID) override;

private:
    void buildNoInstrumentsPanel();
    void chooseInstrumentFolder();
    // The loaded panel, shown at its size (the constructor's part of
    // instrumentLoaded).
    void showPanel(std::shared_ptr<const PanelDescription> panel);
    void showOverlayNow();
    // An alert of the editor's own, posted (see showAlert).
    void postAlert(const juce::String& title, const juce::String& message);
    // The meter timer, on a refresh request: the controls show the model,
    // unless a load is about to replace the panel.
    void refreshFromModel();
    void runButtonCommand(juce::Button& button, int id);
    void chooseInstrumentFile(const juce::String& title, const juce::File& start, bool rememberFolder);
    void openLink(const juce::String& text);
    void showMenu(juce::PopupMenu menu, void (CKovGUI::*pick)(int));
    void loadListedInstrument(int index);

    InstrumentChoice& instruments;
    InstrumentImports& imports;
    MeterPeaks& meters;
    juce::PropertiesFile& settings;
    EditorRefreshRequest& refreshRequest;
    UserModel& model;
    PanelEdits& edits;
    const int engineVersion;
    HostNoteMirror noteMirror;
    PanelController controller;
    CPlayerGUI* playerPanel = nullptr;
    std::unique_ptr<CLoadingComponent> loadingOverlay;
    juce::Component* noInstrumentsPanel = nullptr;
    std::unique_ptr<juce::FileChooser> platformChooser;
    FileChooserFunction fileChooser = [this](const FileChooserRequest& request, FileChooserAnswer answer) {
        launchPlatformChooser(platformChooser, request, std::move(answer));
    };
    std::unique_ptr<juce::ChildProcess> browserLauncher;
    ImportCommand importing { imports, settings, *this,
                              [this](const juce::String& message) { showAlert(processor.getName(), message); } };
    // The processor's last load failed when this editor was made: the last
    // good instrument is loaded again once the view is on a window.
    bool reloadWhenShown = false;
    // Shown from a load's start to its end, or until the window closes.
    bool showingWaitCursor = false;
    void hideWaitCursor();
    // Registered with the processor's loader while the window lives.
    const std::shared_ptr<EditorLoadEvents> loadEvents = std::make_shared<EditorLoadEvents>(*this);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CKovGUI)
};
