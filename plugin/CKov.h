#pragma once

#include "engine/control/MControlInbox.h"
#include "engine/instrument/MInstrument.h"
#include "engine/instrument/TakDelegate.h"
#include "plugin/CKovBypass.h"
#include "plugin/CKovEditorLink.h"
#include "plugin/CKovParameters.h"
#include "plugin/Lifeline.h"
#include "plugin/LoaderThread.h"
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
// every plug-in instance. It embeds the engine, keeps the instrument library
// that the host sees as programs, loads instruments on its own loader thread
// and keeps the meter peaks the editor shows.
//
// Threads: the host's audio thread (processBlock), the message thread (the
// editor, load requests, completions), the loader thread (loads and state
// jobs) and whatever host thread calls prepareToPlay, reset or the state
// functions. The audio thread never waits on a lock of this class; it only
// try-locks the editor link and the user model. It is marked for the whole
// of processBlock (and, by the patched VST3 wrapper, for the whole process
// call, whose parameter changes come first): host parameter changes made
// under the mark go into the model's wait-free audio slots, and the checking
// build's platform::Mutex refuses a blocking lock there.
class CSharedLookAndFeel;

class CKov : public juce::AudioProcessor, public TakDelegate {
public:
    // One peak per output channel, then the larger of the left (even) and of
    // the right (odd) channels.
    static constexpr int kNumMeterPeaks = 34;
    static constexpr int kLeftMaximumPeak = 32;
    static constexpr int kRightMaximumPeak = 33;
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
    // The engine, read-only: for the panel builder (layout, picture, colour,
    // on the message thread while no load runs) and tests. Values the render
    // or a load changes may be read half-way; nothing here is for saves.
    const MInstrument& engineState() const { return engine; }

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

    // Library and loading (message thread).
    void scanInstrumentFolder(const juce::String& searchPath);
    void loadInstrument(int index, juce::String path, juce::MemoryBlock stateBlock, bool applyToCurrent);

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
    void syncParametersFromModel();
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

    // Missing samples. The remembered root folder searched for them.
    static constexpr const char* kMissingFolderKey = "missing folder";
    // Asks the user for a folder, asynchronously, on the message thread, and
    // calls answer there with it (a default File for a cancel).
    using FolderChooser = std::function<void(const juce::String& title, const juce::File& start,
                                             std::function<void(const juce::File&)> answer)>;
    // Message thread, while no load runs. The default opens the platform's
    // directory chooser, and answers at once where there is no display.
    void setFolderChooser(FolderChooser chooser) { folderChooser = std::move(chooser); }
    // Loader thread (any thread but the message thread): the full path of
    // the missing sample's file under its own folder, the remembered root or
    // a folder the user picks (which becomes the root); empty when none.
    juce::String locateSampleFile(const juce::String& missingPath);
    // Any thread but the message thread: the first file named exactly
    // fileName (no wildcards) under the folders of searchPath, sub-folders
    // included, linked folders not entered; empty when there is none or the
    // processor is being destroyed.
    juce::String findFileInSearchPath(const juce::String& searchPath, const juce::String& fileName) const;

    // Meter peaks: raised by the audio thread, read and cleared by the editor.
    // Any thread; a level not above the peak leaves it.
    void raiseMeterPeak(int index, float level);
    void clearMeterPeaks();
    float getMeterPeak(int index) const;

    // What the editor and tests read.
    juce::Array<juce::File> getInstrumentFiles() const { return instrumentFiles; }
    juce::String getInstrumentFolder() const { return instrumentFolder; }
    juce::String getVendorName() const { return vendorName; }
    juce::String getLoadedInstrumentPath() const;
    juce::String getRequestedInstrumentPath() const;
    int getCurrentProgramIndex() const { return currentProgramIndex.load(); }
    bool isLoadingInstrument() const { return isLoading.load(); }
    bool didLastLoadSucceed() const { return lastLoadSucceeded.load(); }
    // Loads or state jobs queued or running.
    bool hasLoaderJobs() const { return loader.isBusy(); }
    juce::PropertiesFile& getSettings() { return *settings; }

    // The settings file's options: "pluginsettings.dat" in a "Wendrel" folder
    // of the user's application data (~/.config on Linux), binary, keys
    // compared without case, saved 3000 ms after a change.
    static juce::PropertiesFile::Options settingsOptions();

private:
    struct LoadOutcome {
        juce::String path;
        bool succeeded = false;
        // The engine's reason, when it has one for the user (UTF-8).
        std::string detail;
    };

    void loadInstrumentJob(const juce::String& path, int index, std::uint32_t request);
    void applyStateJob(const juce::String& path, std::uint32_t request);
    // Any thread but the audio thread: the user model takes a state block
    // for the instrument at path, at once.
    // The model's version right after it (the present one when the block
    // holds no settings).
    std::uint64_t restoreModel(const juce::String& path, const juce::MemoryBlock& stateBlock);
    // Loader thread: runs change() with audio processing suspended and the
    // engine held. When it returns true (the engine is complete and holds
    // path) and no later load was requested, the user model settles over
    // the engine (laid state, writes made meanwhile) before processing
    // resumes, and the host parameters follow the model on the message
    // thread.
    template <typename Change>
    bool rebuildEngine(const juce::String& path, std::uint32_t request, Change&& change);
    // True when the model's values changed.
    bool settleModel(const juce::String& path);
    void instrumentLoadFinished(const LoadOutcome& outcome);
    void applyRequestedSampleRate();
    void endRebuild(std::unique_lock<platform::Mutex>& lock);
    // Message thread, after a load changed the model: the host parameters
    // take its values here when this is the host's thread, and otherwise
    // from the audio thread (publishParameterFollow).
    void followModelAfterLoad();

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

    juce::String vendorName;
    juce::String productName;
    juce::Array<juce::File> instrumentFiles;
    juce::HashMap<juce::String, juce::String> instrumentNames { 101 };
    juce::String loadedInstrumentPath;
    std::atomic<int> currentProgramIndex { -1 };
    juce::String requestedInstrumentPath;
    std::atomic<bool> isLoading { false };
    std::atomic<bool> lastLoadSucceeded { true };
    std::unique_ptr<juce::PropertiesFile> settings;
    // Installed as JUCE's default look and feel on the message thread (JUCE 7
    // may construct the processor elsewhere, and installing asserts there),
    // when the editor or a dialog first opens: installing creates JUCE's
    // desktop, which costs the first instance in a process several
    // milliseconds (on Linux it asks the system for its dark mode), and an
    // instance the user never opens needs none.
    std::unique_ptr<CSharedLookAndFeel> lookAndFeel;
    juce::String instrumentFolder;
    std::array<std::atomic<float>, kNumMeterPeaks> meterPeaks {};

    // The path strings are written by the loader thread and read by the
    // message thread and host threads; never locked by the audio thread.
    mutable platform::Mutex pathsMutex;
    // Held by the loader thread while it rebuilds or re-lays the engine's
    // groups, zones and voices. Host threads only try it: prepareToPlay
    // leaves its rate to the loader, reset has nothing to release in an
    // engine that is being replaced.
    platform::Mutex rebuildMutex;
    std::atomic<double> requestedSampleRate { 44100.0 };
    std::atomic<std::uint32_t> sampleRateRequests { 0 };
    std::atomic<std::uint32_t> sampleRateApplied { 0 };
    // Each load request gets a number; only the job of the latest request
    // ends the loading state.
    std::atomic<std::uint32_t> latestLoadRequest { 0 };
    std::atomic<bool> shuttingDown { false };

    // Saved state, under pathsMutex. A restored state is what a save returns,
    // byte for byte, until the user model changes (a write, or its own
    // load): a project opened where its instrument is missing keeps its
    // choice when saved again.
    juce::MemoryBlock restoredBlob;
    std::uint64_t restoredVersion = 0;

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

    void openFolderChooser(const juce::String& title, const juce::File& start,
                           std::function<void(const juce::File&)> answer);
    FolderChooser folderChooser = [this](const juce::String& title, const juce::File& start,
                                         std::function<void(const juce::File&)> answer) {
        openFolderChooser(title, start, std::move(answer));
    };
    std::unique_ptr<juce::FileChooser> activeChooser;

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
    const std::unique_ptr<CKovBypass> bypass = std::make_unique<CKovBypass>();

    std::shared_ptr<kovwin::Lifeline<CKov>> lifeline;
    // Declared last: destroyed first, before anything its jobs touch (the
    // destructor stops it even earlier, before the settings go).
    kovwin::LoaderThread loader;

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

template <typename Change>
inline bool CKov::rebuildEngine(const juce::String& path, std::uint32_t request, Change&& change)
{
    suspendProcessing(true);
    bool changed = false;
    bool modelChanged = false;
    {
        std::unique_lock<platform::Mutex> rebuild(rebuildMutex);
        changed = change();
        // A later request replaces this instrument: the model waits for it.
        if (changed && request == latestLoadRequest.load())
            modelChanged = settleModel(path);
        endRebuild(rebuild);
    }
    suspendProcessing(false);
    // Only when the values moved.
    if (modelChanged && !shuttingDown)
        postToMessageThread([](CKov& owner) { owner.followModelAfterLoad(); });
    return changed;
}
