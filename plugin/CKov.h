#pragma once

#include "editor/CLookAndFeel.h"
#include "engine/instrument/MInstrument.h"
#include "engine/instrument/TakDelegate.h"
#include "plugin/CKovBypass.h"
#include "plugin/CKovEditorLink.h"
#include "plugin/CKovParameters.h"
#include "plugin/Lifeline.h"
#include "plugin/LoaderThread.h"
#include "plugin/RebuildGate.h"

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
// try-locks the editor link.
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

    // The engine. The editor and the host parameters write its settings
    // directly; everything else goes through the operations below.
    MInstrument engine;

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

    // Host parameters. Any thread, the audio thread included; never waits.
    // Runs write(engine) unless a load is rebuilding the engine (the change
    // is then dropped; the parameters take the engine's values after the
    // load), then signals an open editor through the processor's updater
    // (nothing is posted while no editor is open).
    template <typename Write>
    void applyHostChange(Write&& write);
    // Loader or message thread, with no rebuild running: every host
    // parameter takes its engine field's value (editor changes call this too).
    void syncParametersFromEngine();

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

    void loadInstrumentJob(const juce::String& path, int index, const juce::MemoryBlock& stateBlock,
                           std::uint32_t request);
    void applyStateJob(const juce::String& path, const juce::MemoryBlock& stateBlock, std::uint32_t stateSerial);
    // Loader thread, with the gate closed and processing suspended: lays a
    // state block over the loaded instrument.
    void applyState(const juce::MemoryBlock& stateBlock);
    // Loader thread, with the gate closed: the state of the complete
    // instrument (before a rebuild, after a load or restore), which saves
    // answer with while a rebuild runs or after a failed load.
    void rememberCompleteState();
    void writeLiveState(juce::MemoryBlock& destination);
    // Loader thread: runs change() with audio processing suspended, the
    // engine held and the rebuild gate closed. When it returns true (the
    // engine is complete and changed) the complete state is remembered and,
    // once processing resumes, the host parameters follow the engine.
    template <typename Change>
    bool rebuildEngine(Change&& change);
    void instrumentLoadFinished(const LoadOutcome& outcome);
    void applyRequestedSampleRate();
    void endRebuild(std::unique_lock<std::mutex>& lock);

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
    mutable std::mutex pathsMutex;
    // Held by the loader thread while it rebuilds or re-lays the engine's
    // groups, zones and voices. Host threads only try it: prepareToPlay
    // leaves its rate to the loader, reset has nothing to release in an
    // engine that is being replaced.
    std::mutex rebuildMutex;
    std::atomic<double> requestedSampleRate { 44100.0 };
    std::atomic<std::uint32_t> sampleRateRequests { 0 };
    std::atomic<std::uint32_t> sampleRateApplied { 0 };
    // Each load request gets a number; only the job of the latest request
    // ends the loading state.
    std::atomic<std::uint32_t> latestLoadRequest { 0 };
    std::atomic<bool> shuttingDown { false };

    // Saved state, under pathsMutex. A restored state stays pending, and is
    // what a save returns, from its arrival until its own load and apply
    // succeed or a load requested after it succeeds: a project opened where
    // its instrument is missing keeps its choice when saved again.
    struct PendingState {
        juce::MemoryBlock blob;
        std::uint32_t afterRequest = 0;
        std::uint32_t serial = 0;
    };
    PendingState pendingState;
    // The last instrument completed by the loader, for saves during a
    // rebuild and after a failed load that may have emptied the engine.
    juce::MemoryBlock lastCompleteState;
    bool engineComplete = true;

    // The editor link: set and cleared by the editor on the message thread,
    // try-locked by the audio thread.
    std::mutex editorMutex;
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

    // Signals the open editor after host parameter changes, on the message
    // thread: the editor is reached through the link it registered, never
    // through a pointer fetched on the thread that changed the value.
    class EditorUpdater : public juce::AsyncUpdater {
    public:
        explicit EditorUpdater(CKov& processor) : owner(processor) {}
        ~EditorUpdater() override { cancelPendingUpdate(); }
        void handleAsyncUpdate() override;

    private:
        CKov& owner;
    };
    EditorUpdater editorUpdater { *this };
    // Closed by the loader while it rebuilds or re-lays the engine.
    kovwin::RebuildGate rebuildGate;
    // In host order; owned by the framework's parameter tree.
    std::vector<CKovEngineBound*> hostParameters;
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
    std::lock_guard<std::mutex> lock(editorMutex);
    if (editor != nullptr)
        fn(*editor);
}

template <typename Function>
inline void CKov::postToMessageThread(Function&& fn)
{
    juce::MessageManager::callAsync([line = lifeline, fn = std::forward<Function>(fn)] { line->run(fn); });
}

template <typename Write>
inline void CKov::applyHostChange(Write&& write)
{
    {
        kovwin::RebuildGate::Entry entry(rebuildGate);
        if (entry)
            write(engine);
    }
    if (editorAttached.load())
        editorUpdater.triggerAsyncUpdate();
}

template <typename Change>
inline bool CKov::rebuildEngine(Change&& change)
{
    suspendProcessing(true);
    bool changed = false;
    {
        std::unique_lock<std::mutex> rebuild(rebuildMutex);
        rebuildGate.beginRebuild();
        rememberCompleteState();
        changed = change();
        if (changed)
            rememberCompleteState();
        rebuildGate.endRebuild();
        endRebuild(rebuild);
    }
    suspendProcessing(false);
    if (changed)
        syncParametersFromEngine();
    return changed;
}
