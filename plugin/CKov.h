#pragma once

#include "editor/PanelDescription.h"
#include "engine/control/UserModel.h"
#include "engine/instrument/MInstrument.h"
#include "engine/instrument/TakDelegate.h"
#include "plugin/CKovBypass.h"
#include "plugin/CKovEditorLink.h"
#include "plugin/EditorRefreshRequest.h"
#include "plugin/EngineAccess.h"
#include "plugin/HostParameterSync.h"
#include "plugin/InstrumentImport.h"
#include "plugin/InstrumentLibrary.h"
#include "plugin/InstrumentLoader.h"
#include "plugin/Lifeline.h"
#include "plugin/MessageThreadRule.h"
#include "plugin/MeterPeaks.h"
#include "plugin/MissingSampleLocator.h"
#include "plugin/ProjectState.h"
#include "plugin/editor/EditorParts.h"

#include "platform/Thread.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// The plug-in's audio processor: the object JUCE's VST3 wrapper creates for
// every plug-in instance, and the adapter between JUCE and the parts it
// holds: the engine and the user model, the host parameters
// (HostParameterSync), the instrument library the host sees as programs, the
// load controller (InstrumentLoader), the missing-sample locator, and the
// meter peaks the editor shows.
//
// Threads: the host's audio thread (processBlock), the message thread (the
// editor, completions), the load controller's loader thread, and whatever
// host thread calls prepareToPlay, reset, the program or the state
// functions. The audio thread never waits on a lock of this class; it only
// try-locks the editor link and the user model. It is marked for the whole
// of processBlock (and, by the patched VST3 wrapper, for the whole process
// call, whose parameter changes come first): host parameter changes made
// under the mark go into the model's wait-free audio slots, and the checking
// build's platform::Mutex refuses a blocking lock there.
class CSharedLookAndFeel;

class CKov : public juce::AudioProcessor,
             public TakDelegate,
             public InstrumentChoice,
             public InstrumentImports,
             public EditorMidi,
             private InstrumentLoader::Owner {
public:
    // Stored search path of the instrument library.
    static constexpr const char* kInstrumentFolderKey = "Dovrane:Quallow.instruments";

    CKov();
    ~CKov() override;

    // Every change a user makes (host parameters, the editor, a restored
    // state) goes into this model, which hands it to the engine at the start
    // of a block or at the end of a load. Any thread.
    UserModel& getUserModel() { return userModel; }
    // Any thread but the audio thread: the panel description of the loaded
    // instrument (getLoadedInstrumentPath), published by the loader at the
    // end of each successful load; null before the first. The editor builds
    // its panel from it and the user model, never from the engine.
    std::shared_ptr<const PanelDescription> panelDescription() const override { return loads.panel(); }

    // Identity and buses.
    const juce::String getName() const override;
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    bool supportsMPE() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;
    static BusesProperties defaultBuses();

    // Audio.
    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    void reset() override;
    // The processor's own bypass (see CKovBypass); not one of the host
    // parameters the processor lists.
    juce::AudioProcessorParameter* getBypassParameter() const override { return bypass.get(); }

    // Editor. The message thread, or a host's thread that holds the message
    // manager's lock (JUCE's Linux VST3 wrapper creates and deletes the
    // editor on the host's UI thread so): the editor is made there and
    // attaches and detaches itself there (checked).
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    void attachEditor(CKovEditorLink* editor) override;
    void detachEditor(CKovEditorLink* editor) override;

    // Programs: the instrument library.
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram(int index) override;
    const juce::String getProgramName(int index) override;
    void changeProgramName(int, const juce::String&) override {}

    // Saved state.
    void getStateInformation(juce::MemoryBlock& destination) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

    // Message thread (the editor's folder choice): publishes the library
    // found under searchPath and asks for its first instrument.
    void scanInstrumentFolder(const juce::String& searchPath) override;
    // [any] The library in place now, whole while the caller holds it.
    std::shared_ptr<const InstrumentLibrary> instrumentLibrary() const override { return library.get(); }
    // Message thread: imports an SFZ file or SoundFont into a folder of its
    // own under kImportedFolder in the library's first folder, off the
    // message and audio threads; when it ends the library is scanned again
    // and the first imported instrument loads, or showFailure hears why it
    // failed (on the message thread). False, and nothing started, while an
    // import runs or when it cannot start (showFailure is told why).
    bool importInstruments(const juce::File& source, ImportFailureHandler showFailure) override;
    static constexpr const char* kImportedFolder = "Imported";
    // [any] but the audio thread: the import under way, if one is.
    const InstrumentImport& instrumentImport() const override { return imports; }
    // Any thread but the audio thread (InstrumentLoader::request): the
    // user's choice in the window, of the library's instrument at index or,
    // with index -1, the file at path. The host hears it as an edit.
    void loadInstrument(int index, juce::String path) override
    {
        loads.request(index, std::move(path), InstrumentLoader::Chooser::user);
    }
    // Message thread (the editor once its view is on a window, after a
    // failed load; checked): loads the last good instrument again. Not a
    // choice: a restored state stays what saves return.
    void reloadLastGoodInstrument() override;
    // [any] but the audio thread: where the editor (or anyone) registers to
    // hear the loader's events (LoadListener).
    LoadEvents& loadEvents() override { return loads; }

    // TakDelegate.
    bool loadProgress(float fraction, const std::string& groupName, const std::string& samplePath) override;
    void activeGroupsChanged() override;
    void locateMissingSample(const std::string& missingPath, char replacementPath[512]) override;
    void settingsApplied() override;

    // Message thread (checked): MIDI from the editor's keyboard, note buttons
    // and controller knobs, played from the next block.
    void queueEditorMidi(int type, int channel, int data1, int data2) override;
    // The panel's edits of host parameters, as gestures: on the message
    // thread, or a host's thread that holds the message manager's lock (the
    // editor ends its edits as it is deleted there), as PanelEdits checks.
    PanelEdits& panelEdits() { return hostParameters.panelEdits(); }

    // Missing samples: the folder chooser the locator asks with (message
    // thread, while no load runs; the locator checks).
    using FolderChooser = MissingSampleLocator::FolderChooser;
    void setFolderChooser(FolderChooser chooser) { missingSamples->setFolderChooser(std::move(chooser)); }

    // [any] The output meters' peaks: raised by the audio thread, read and
    // cleared by the editor.
    MeterPeaks& meterPeaks() { return meters; }

    // What the editor and tests read of the load controller's outcome; any
    // thread but the audio thread.
    juce::String getLoadedInstrumentPath() const override { return loads.loadedPath(); }
    int getCurrentProgramIndex() const override { return loads.currentProgramIndex(); }
    bool isLoadingInstrument() const override { return loads.isLoading(); }
    bool didLastLoadSucceed() const override { return loads.lastLoadSucceeded(); }
    juce::PropertiesFile& getSettings() { return *settings; }

    // The settings file's options: "pluginsettings.dat" in a "Wendrel" folder
    // of the user's application data (~/.config on Linux), binary, keys
    // compared without case, saved 3000 ms after a change.
    static juce::PropertiesFile::Options settingsOptions();

private:
    // InstrumentLoader::Owner.
    void suspendAudio(bool suspend) override { suspendProcessing(suspend); }
    void modelSettled(InstrumentLoader::Chooser chooser) override;
    // An open editor's host shows the program anew.
    void loadSucceeded() override;

    bool hasAttachedEditor();
    // The constructor's thread, or the message thread (scanInstrumentFolder).
    void scanFolder(const juce::String& searchPath, InstrumentLoader::Chooser chooser);
    // The same threads: publishes the library of the instruments under the
    // search path.
    std::shared_ptr<const InstrumentLibrary> publishScan(const juce::String& searchPath);
    // Message thread: what an import's end brings.
    void importEnded(const InstrumentImport::Outcome& outcome, const ImportFailureHandler& showFailure);
    static void showImportFailure(const juce::File& source, const juce::String& reason,
                                  const ImportFailureHandler& showFailure);
    void installLookAndFeel();
    void releaseLookAndFeel();

    // The engine: written only by the render (from the model's pending
    // writes and MIDI) and by the loader while processing is suspended.
    MInstrument engine;
    EngineAccess engineAccess { engine };
    UserModel userModel;
    // What a save writes and a restore brings.
    ProjectState project { userModel };

    juce::String productName;
    CurrentInstrumentLibrary library;
    std::unique_ptr<juce::PropertiesFile> settings;
    // Installed as JUCE's default look and feel on the message thread (JUCE 7
    // may construct the processor elsewhere, and installing asserts there),
    // when the editor or a dialog first opens: installing creates JUCE's
    // desktop, which costs the first instance in a process several
    // milliseconds (on Linux it asks the system for its dark mode), and an
    // instance the user never opens needs none.
    std::unique_ptr<CSharedLookAndFeel> lookAndFeel;
    // Made with the settings it remembers its root in.
    std::unique_ptr<MissingSampleLocator> missingSamples;
    MeterPeaks meters;

    std::atomic<bool> shuttingDown { false };

    // The editor link, for the host notes the audio thread mirrors. Set and
    // cleared only under editorMutex by the editor on the message thread (or
    // on a host's UI thread that holds the message manager's lock). Others
    // read it under the lock, only to check it; the audio thread only
    // try-locks it.
    platform::Mutex editorMutex;
    CKovEditorLink* editor = nullptr;

    // Raised by any thread (the audio thread included) when the model or
    // the engine's active groups changed; taken by the editor's timer.
    EditorRefreshRequest editorRefresh;
    // Raised by activeGroupsChanged (the audio thread, or the loader while
    // processing is suspended); taken by the audio thread after its render,
    // which then publishes the engine's live active groups into the model's
    // live flags and asks the editor to show them.
    std::atomic<bool> liveGroupsChanged { false };
    // Made before the constructor's scan queues the first load, whose end
    // sets the parameters from the model.
    HostParameterSync hostParameters { *this, userModel, editorRefresh };
    const std::unique_ptr<CKovBypass> bypass = std::make_unique<CKovBypass>();

    std::shared_ptr<kovwin::Lifeline<CKov>> lifeline;
    // Stopped first in the destructor: its end reaches this processor only
    // until then.
    InstrumentImport imports;
    // Declared last: destroyed first, before anything its jobs touch (the
    // destructor stops it even earlier, before the settings go).
    InstrumentLoader loads { *this, engine, engineAccess, userModel, project, library, shuttingDown };

    // Tests look at the engine through it (tests/plugin/CKovTestPeer.h).
    friend class CKovTestPeer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CKov)
};
