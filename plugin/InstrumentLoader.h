#pragma once

#include "editor/PanelDescription.h"
#include "engine/control/UserModel.h"
#include "engine/instrument/MInstrument.h"
#include "plugin/InstrumentLibrary.h"
#include "plugin/Lifeline.h"
#include "plugin/LoaderThread.h"
#include "platform/Thread.h"

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

// The processor's load controller: takes load requests and state restores,
// runs them one at a time on its loader thread with audio processing
// suspended, settles the user model over each rebuilt engine and keeps the
// outcome (loaded and requested paths, the loading flag, the last load's
// success, the program index, the panel description).
//
// Threads:
// - Requests (request, restoreState, libraryReplaced) from any thread but
//   the audio thread: the host's message thread, a host thread restoring a
//   state, JUCE's controller setting the program from its program parameter,
//   the editor. They only record the request and queue its job under one
//   short lock, and never wait on the disk. Of two requests the one that
//   took the later number wins, for the loader and the recorded path alike.
// - The loader thread: the jobs (engine rebuilds, settling, the outcome).
// - Host threads in prepare and reset (setSampleRate, releaseVoices): they
//   only try the engine; a rebuild holding it applies the rate when it ends.
// - The outcome's readers and saveState from any thread but the audio
//   thread. The audio thread never calls this class.
// - The message thread receives what the owner shows: the load's end (while
//   the loader waits, only with an editor open), the parameters following a
//   settled model. Both go through this class's lifeline: stop() cuts it, so
//   nothing posted reaches the owner after teardown.
class InstrumentLoader {
public:
    struct Outcome {
        juce::String path;
        bool succeeded = false;
        // The engine's reason, when it has one for the user (UTF-8).
        std::string detail;
        // The loaded instrument's panel; null when the load failed.
        std::shared_ptr<const PanelDescription> panel;
    };

    // What the loader asks of the processor that holds it.
    class Owner {
    public:
        // Loader thread: stops (true) or resumes the audio processing.
        virtual void suspendAudio(bool suspend) = 0;
        // Any thread but the audio thread.
        virtual bool hasOpenEditor() = 0;
        // Message thread: a load was requested (the editor starts the
        // overlay's delay); its overlay takes colour once the job has read
        // the instrument's header.
        virtual void loadRequested() = 0;
        virtual void loadColourKnown(juce::Colour colour) = 0;
        // Message thread, while the loader waits: a load ended.
        virtual void loadEnded(const Outcome& outcome) = 0;
        // Message thread: a load changed the user model; the host
        // parameters follow it.
        virtual void modelSettled() = 0;

    protected:
        ~Owner() = default;
    };

    // The engine and model are the owner's; the loader writes the engine
    // only while processing is suspended. shuttingDown is the owner's flag,
    // raised before stop(); the engine abandons a load when it sees it.
    InstrumentLoader(Owner& owner, MInstrument& engine, UserModel& userModel, const CurrentInstrumentLibrary& library,
                     const std::atomic<bool>& shuttingDown);
    ~InstrumentLoader() { stop(); }
    InstrumentLoader(const InstrumentLoader&) = delete;
    InstrumentLoader& operator=(const InstrumentLoader&) = delete;

    // The owner's thread, first in its teardown: cuts the lifeline, drops
    // the jobs not yet started and joins the loader (a running job sees the
    // shutdown flag within one file read or one poll of a hand-off).
    void stop();

    // [requests] Loads the library's instrument at index, or the file at
    // path (a listed path also gives its index). A path already pending or
    // loaded is not read again (one whose load failed is); then, with
    // layState, a state job lays the restored model over it after whatever
    // runs now. Pending jobs are dropped; a running one finishes. A choice
    // of the user's or the host's: it ends a restored state kept for saves.
    void request(int index, juce::String path, bool layState);
    // [requests] The editor's reload of the instrument that loaded last,
    // after a later load failed: it gives the editor something to play, but
    // chooses nothing. A restored state kept for saves stays kept through it
    // (its settle included), until the user changes the model or chooses.
    void reloadLastGood();
    // [requests] A host's state: the user model takes it at once (validated),
    // the blob is kept for saves until the model changes (a write, or a
    // settle other than that of reloadLastGood) or a choice is made, and its
    // instrument is requested. False when the blob names no instrument
    // (nothing taken).
    bool restoreState(const void* data, int sizeInBytes);
    // [any] but the audio thread: the user model as a state, or a restored
    // blob byte for byte while the model has not changed since.
    void saveState(juce::MemoryBlock& destination) const;
    // [requests] A rescan replaced the library: the program index is
    // forgotten until a listed file loads again.
    void libraryReplaced();

    // Host thread (prepare): the engine takes the rate now, or the running
    // rebuild applies it when it lets go of the engine.
    void setSampleRate(double sampleRate);
    // Host thread (reset): every voice goes into its release, unless a
    // rebuild holds the engine (which gets a new voice pool anyway).
    void releaseVoices();

    // The outcome; any thread but the audio thread.
    juce::String loadedPath() const;
    juce::String requestedPath() const;
    // The loaded file's index in the library in place; -1 when unlisted.
    int currentProgramIndex() const { return programIndex.load(); }
    bool isLoading() const { return loading.load(); }
    bool lastLoadSucceeded() const { return succeededLast.load(); }
    // Loads or state jobs queued or running.
    bool hasJobs() const { return jobs.isBusy(); }
    // Published at the end of each successful load; null before the first.
    std::shared_ptr<const PanelDescription> panel() const { return std::atomic_load(&loadedPanel); }

private:
    // Who asked for a load: only a choice ends a kept restored state at
    // once; a restored state replaces it; the editor's reload keeps it.
    enum class Origin { choice, restoredState, editorReload };
    void queueLoad(int index, juce::String path, bool layState, Origin origin);
    // Loader thread, after a settle that replaced model version settledFrom.
    void keepRestoredStateThroughReload(std::uint32_t request, std::uint64_t settledFrom);
    void loadJob(const juce::String& path, std::uint32_t request);
    void stateJob(const juce::String& path, std::uint32_t request);
    // Loader thread: runs change() with processing suspended and the engine
    // held. When it returns true (the engine is complete and holds path) and
    // no later load was requested, the model settles over the engine before
    // processing resumes, and the parameters follow on the message thread.
    template <typename Change>
    bool rebuildEngine(const juce::String& path, std::uint32_t request, Change&& change);
    void applyRequestedSampleRate();
    void endRebuild(std::unique_lock<platform::Mutex>& lock);
    // Runs fn(owner) later on the message thread, unless stopped by then.
    template <typename Function>
    void postToOwner(Function&& fn);
    // The path as the user model keeps it (UTF-8).
    static std::shared_ptr<const std::string> utf8Path(const juce::String& path);

    Owner& owner;
    MInstrument& engine;
    UserModel& userModel;
    const CurrentInstrumentLibrary& library;
    const std::atomic<bool>& shuttingDown;

    // Guards the paths, the request number's taking together with its job's
    // queueing, and the restored blob. Never held across the disk, a
    // rebuild or a wait for another thread.
    mutable platform::Mutex pathsMutex;
    juce::String loadedInstrumentPath;
    juce::String requestedInstrumentPath;
    // Each load request gets a number, taken under pathsMutex; only the job
    // of the latest request settles the model and ends the loading state.
    // This number and the three members below are written only under
    // pathsMutex, together with the paths they go with; readers load them
    // without it.
    std::atomic<std::uint32_t> latestLoadRequest { 0 };
    std::atomic<bool> loading { false };
    std::atomic<bool> succeededLast { true };
    std::atomic<int> programIndex { -1 };
    // Replaced whole (std::atomic_store) by the loader, never changed.
    std::shared_ptr<const PanelDescription> loadedPanel;
    // A restored state is what a save returns, byte for byte, until the
    // model changes (a write, or its own load): a project opened where its
    // instrument is missing keeps its choice when saved again.
    juce::MemoryBlock restoredBlob;
    std::uint64_t restoredVersion = 0;
    // Under pathsMutex: the editor reload whose settle the kept blob outlives
    // (0: none). Any other request clears it: a later choice or restore is
    // the user's.
    std::uint32_t reloadKeepingRestoredState = 0;

    // Held by the loader while it rebuilds or re-lays the engine's groups,
    // zones and voices. Host threads only try it.
    platform::Mutex rebuildMutex;
    std::atomic<double> requestedSampleRate { 44100.0 };
    std::atomic<std::uint32_t> sampleRateRequests { 0 };
    std::atomic<std::uint32_t> sampleRateApplied { 0 };

    std::shared_ptr<kovwin::Lifeline<InstrumentLoader>> lifeline;
    // Declared last: stopped before anything its jobs touch goes.
    kovwin::LoaderThread jobs;
};
