#pragma once

#include "editor/PanelDescription.h"
#include "engine/control/UserModel.h"
#include "engine/control/PanelControls.h"
#include "engine/instrument/MInstrument.h"
#include "engine/instrument/TakDelegate.h"
#include "plugin/CKovBypass.h"
#include "plugin/CKovEditorLink.h"
#include "plugin/EditorRefreshRequest.h"
#include "plugin/HostParameterSync.h"
#include "plugin/InstrumentLibrary.h"
#include "plugin/InstrumentLoader.h"
#include "plugin/Lifeline.h"
#include "plugin/MessageThreadRule.h"
#include "plugin/MissingSampleLocator.h"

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

class CKov : public juce::AudioProcessor, public TakDelegate, private InstrumentLoader::Owner {
public:
    // Stored search path of the instrument library.
    static constexpr const char* kInstrumentFolderKey = "Dovrane:Quallow.instruments";
    // How long the editor waits before it shows the loading overlay.
    static constexpr int kLoadingOverlayDelayMs = 1000;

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
    std::shared_ptr<const PanelDescription> panelDescription() const { return loads.panel(); }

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

    // Editor.
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    void attachEditor(CKovEditorLink* editor);
    void detachEditor(CKovEditorLink* editor);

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
    void scanInstrumentFolder(const juce::String& searchPath);
    // [any] The library in place now, whole while the caller holds it.
    std::shared_ptr<const InstrumentLibrary> instrumentLibrary() const { return library.get(); }
    // Any thread but the audio thread (InstrumentLoader::request): loads the
    // library's instrument at index or, with index -1, the file at path.
    void loadInstrument(int index, juce::String path) { loads.request(index, std::move(path), false); }
    // Message thread (the editor, after a failed load): loads the last good
    // instrument again. Not a choice: a restored state stays what saves
    // return.
    void reloadLastGoodInstrument() { loads.reloadLastGood(); }

    // TakDelegate.
    bool loadProgress(float fraction, const std::string& groupName, const std::string& samplePath) override;
    void activeGroupsChanged() override;
    void locateMissingSample(const std::string& missingPath, char replacementPath[512]) override;
    void settingsApplied() override;

    // Message thread: MIDI from the editor's keyboard, note buttons and
    // controller knobs, played from the next block.
    void queueEditorMidi(int type, int channel, int data1, int data2) { engine.enqueueMidi(type, channel, data1, data2, -1); }
    // Message thread: the panel's edits of host parameters, as gestures.
    PanelEdits& panelEdits() { return hostParameters.panelEdits(); }
    // [any] The audio thread included: asks an open editor to show the
    // model again (EditorRefreshRequest).
    void requestEditorRefresh() { editorRefresh.raise(); }
    // Message thread (the editor's timer): true once per request.
    bool takeEditorRefreshRequest() { return editorRefresh.take(); }

    // Missing samples: the folder chooser the locator asks with (message
    // thread, while no load runs).
    using FolderChooser = MissingSampleLocator::FolderChooser;
    void setFolderChooser(FolderChooser chooser) { missingSamples->setFolderChooser(std::move(chooser)); }

    // Meter peaks, one per meter index (control::meterIndex): raised by the
    // audio thread, read and cleared by the editor. Any thread; a level not
    // above the peak leaves it.
    void raiseMeterPeak(int index, float level);
    void clearMeterPeaks();
    float getMeterPeak(int index) const;

    // What the editor and tests read of the load controller's outcome; any
    // thread but the audio thread.
    juce::String getLoadedInstrumentPath() const { return loads.loadedPath(); }
    int getCurrentProgramIndex() const { return loads.currentProgramIndex(); }
    bool isLoadingInstrument() const { return loads.isLoading(); }
    bool didLastLoadSucceed() const { return loads.lastLoadSucceeded(); }
    // Loads or state jobs queued or running.
    bool hasLoaderJobs() const { return loads.hasJobs(); }
    juce::PropertiesFile& getSettings() { return *settings; }

    // The settings file's options: "pluginsettings.dat" in a "Wendrel" folder
    // of the user's application data (~/.config on Linux), binary, keys
    // compared without case, saved 3000 ms after a change.
    static juce::PropertiesFile::Options settingsOptions();

private:
    // InstrumentLoader::Owner.
    void suspendAudio(bool suspend) override { suspendProcessing(suspend); }
    bool hasOpenEditor() override { return hasAttachedEditor(); }
    void loadRequested() override;
    void loadColourKnown(juce::Colour colour) override;
    void loadEnded(const InstrumentLoader::Outcome& outcome) override;
    void modelSettled() override { hostParameters.syncFromModel(); }

    // Message thread: runs fn with the attached editor, if there is one,
    // without the editor lock (see editor).
    template <typename Function>
    void withEditor(Function&& fn);
    // Posts fn to run later on the message thread with this processor (and
    // not at all once it is gone).
    template <typename Function>
    void postToMessageThread(Function&& fn);
    bool hasAttachedEditor();
    // The constructor's thread, or the message thread (scanInstrumentFolder).
    void scanFolder(const juce::String& searchPath);
    void installLookAndFeel();
    void releaseLookAndFeel();

    // The engine: written only by the render (from the model's pending
    // writes and MIDI) and by the loader while processing is suspended.
    MInstrument engine;
    UserModel userModel;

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
    std::array<std::atomic<float>, control::kMeterCount> meterPeaks {};

    std::atomic<bool> shuttingDown { false };

    // The editor link. Set and cleared only under editorMutex by the editor
    // on the message thread (or on a host's UI thread that holds the message
    // manager's lock, which keeps the message thread out), so the message
    // thread reads it without the lock: the editor's callbacks (a panel
    // rebuild, an alert) run with no lock held. Any other thread reads it
    // under the lock, and only to check or to use it briefly; the audio
    // thread only try-locks it.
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
    // Declared last: destroyed first, before anything its jobs touch (the
    // destructor stops it even earlier, before the settings go).
    InstrumentLoader loads { *this, engine, userModel, library, shuttingDown };

    // Tests look at the engine through it (tests/plugin/CKovTestPeer.h).
    friend class CKovTestPeer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CKov)
};

template <typename Function>
inline void CKov::withEditor(Function&& fn)
{
    kovwin::expectMessageThread("CKov::withEditor");
    if (editor != nullptr)
        fn(*editor);
}

template <typename Function>
inline void CKov::postToMessageThread(Function&& fn)
{
    juce::MessageManager::callAsync([line = lifeline, fn = std::forward<Function>(fn)] { line->run(fn); });
}
