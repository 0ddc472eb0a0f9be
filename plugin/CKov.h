#pragma once

#include "editor/PanelDescription.h"
#include "engine/control/MControlInbox.h"
#include "engine/control/PanelControls.h"
#include "engine/instrument/MInstrument.h"
#include "engine/instrument/TakDelegate.h"
#include "plugin/CKovBypass.h"
#include "plugin/CKovEditorLink.h"
#include "plugin/CKovParameters.h"
#include "plugin/InstrumentLibrary.h"
#include "plugin/InstrumentLoader.h"
#include "plugin/Lifeline.h"
#include "plugin/PanelEdits.h"
#include "plugin/MissingSampleLocator.h"
#include "plugin/ParameterFollow.h"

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
// holds: the engine and the user model, the instrument library the host sees
// as programs, the load controller (InstrumentLoader), the missing-sample
// locator, the panel's edits, and the meter peaks the editor shows.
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
    MControlInbox& userModel() { return inbox; }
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

    // Message thread: publishes the library found under searchPath and asks
    // for its first instrument.
    void scanInstrumentFolder(const juce::String& searchPath);
    // [any] The library in place now, whole while the caller holds it.
    std::shared_ptr<const InstrumentLibrary> instrumentLibrary() const { return library.get(); }
    // Any thread but the audio thread (InstrumentLoader::request): loads the
    // library's instrument at index or the file at path; a non-empty state
    // block with applyToCurrent lays the restored model over an instrument
    // that is loaded or loading already.
    void loadInstrument(int index, juce::String path, const juce::MemoryBlock& stateBlock, bool applyToCurrent)
    {
        loads.request(index, std::move(path), applyToCurrent && !stateBlock.isEmpty());
    }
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
    // Message thread, or the thread that restores a state: every host
    // parameter takes the user model's value (without writing it back), and
    // a load's values still waiting for the audio thread are dropped.
    // Ends every panel edit first when called on the message thread: the
    // model's new values are not the user's moves.
    void syncParametersFromModel();
    // Message thread, or the thread that restores a state: the host
    // parameters at these indexes (host order) take the user model's value
    // in the same way; the host hears only of those whose value changed.
    void takeParametersFromModel(const std::vector<int>& indexes);
    // Message thread: the panel's edits of host parameters, as gestures.
    PanelEdits& panelEdits() { return panelEditState; }
    // [any] but the audio thread: the host parameters' values from the
    // model, for the audio thread to set at the start of its next block.
    void publishParameterFollow();
    // [any] A writer set host parameter index itself: a load's value waiting
    // for the audio thread no longer lands over it.
    void parameterSetByUser(int index)
    {
        if (index >= 0)
            parameterFollow->cancel(static_cast<std::size_t>(index));
    }
    // Any thread, the audio thread included: asks an open editor to show the
    // model again. Only raises a flag, which the editor's timer takes
    // (takeEditorRefreshRequest), so nothing is posted from the audio thread.
    void requestEditorRefresh() { editorRefreshWanted.store(true, std::memory_order_release); }
    // Message thread (the editor's timer): true once per request.
    bool takeEditorRefreshRequest() { return editorRefreshWanted.exchange(false, std::memory_order_acq_rel); }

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
    juce::String getRequestedInstrumentPath() const { return loads.requestedPath(); }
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
    // After a load changed the model: the host parameters take its values
    // here when this is the host's thread, and otherwise from the audio
    // thread (publishParameterFollow).
    void modelSettled() override;

    // Runs fn with the attached editor on the message thread, if there is one.
    template <typename Function>
    void withEditor(Function&& fn);
    // Posts fn to run later on the message thread with this processor (and
    // not at all once it is gone).
    template <typename Function>
    void postToMessageThread(Function&& fn);
    bool hasAttachedEditor();
    void installLookAndFeel();
    void releaseLookAndFeel();

    // The engine: written only by the render (from the model's pending
    // writes and MIDI) and by the loader while processing is suspended.
    MInstrument engine;
    MControlInbox inbox;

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

    // Held while the host parameters take the model's values (a restore's
    // thread, the message thread) and while the loader publishes a load's
    // values for the audio thread. Each reads the model under it, and a
    // direct sync drops what is published, so what the parameters show last
    // is the newest model. Nobody waits for another thread while holding it.
    platform::Mutex parameterSyncMutex;
    // A load's values for the host parameters, set by the audio thread.
    std::unique_ptr<ParameterFollow> parameterFollow;

    // The editor link: set and cleared by the editor on the message thread,
    // try-locked by the audio thread.
    platform::Mutex editorMutex;
    CKovEditorLink* editor = nullptr;
    // Read without the lock by host parameter changes: with no editor they
    // post nothing to the message thread.
    std::atomic<bool> editorAttached { false };

    // Raised by any thread (the audio thread included) when the model or
    // the engine's active groups changed; taken by the editor's timer.
    std::atomic<bool> editorRefreshWanted { false };
    // Raised by activeGroupsChanged (the audio thread, or the loader while
    // processing is suspended); taken by the audio thread after its render,
    // which then publishes the engine's live active groups into the model's
    // live flags and asks the editor to show them.
    std::atomic<bool> liveGroupsChanged { false };
    // In host order; owned by the framework's parameter tree.
    std::vector<CKovModelBound*> hostParameters;
    PanelEdits panelEditState { *this };
    const std::unique_ptr<CKovBypass> bypass = std::make_unique<CKovBypass>();

    std::shared_ptr<kovwin::Lifeline<CKov>> lifeline;
    // Declared last: destroyed first, before anything its jobs touch (the
    // destructor stops it even earlier, before the settings go).
    InstrumentLoader loads { *this, engine, inbox, library, shuttingDown };

    // Tests look at the engine through it (tests/plugin/CKovTestPeer.h).
    friend class CKovTestPeer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CKov)
};

template <typename Function>
inline void CKov::withEditor(Function&& fn)
{
    std::lock_guard<platform::Mutex> lock(editorMutex);
    if (editor != nullptr)
        fn(*editor);
}

template <typename Function>
inline void CKov::postToMessageThread(Function&& fn)
{
    juce::MessageManager::callAsync([line = lifeline, fn = std::forward<Function>(fn)] { line->run(fn); });
}
