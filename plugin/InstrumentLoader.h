#pragma once

#include "editor/PanelDescription.h"
#include "engine/control/UserModel.h"
#include "engine/instrument/MInstrument.h"
#include "plugin/EngineAccess.h"
#include "plugin/InstrumentLibrary.h"
#include "plugin/Lifeline.h"
#include "plugin/LoadListener.h"
#include "plugin/LoaderThread.h"
#include "plugin/ProjectState.h"
#include "platform/Thread.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The processor's loader: takes load requests, runs them one at a time on
// its loader thread, rebuilds the engine with audio processing suspended,
// has the project's state settle the user model over each rebuilt engine,
// and keeps the outcome (loaded and requested paths, the loading flag, the
// last load's success, the program index, the panel description).
//
// Threads:
// - Requests (request, requestRestored, reloadLastGood, libraryReplaced)
//   from any thread but the audio thread: the host's message thread, a host
//   thread restoring a state, JUCE's controller setting the program from
//   its program parameter, the editor. They only record the request and
//   queue its job under one short lock, and never wait on the disk. Of two
//   requests the one that took the later number wins, for the loader and
//   the recorded path alike.
// - The loader thread: the jobs (engine rebuilds, settling, the outcome).
// - The outcome's readers from any thread but the audio thread. The audio
//   thread never calls this class.
// - Listeners (LoadListener) hear each load's events: loadStarting on the
//   loader thread, the rest posted to the message thread, never awaited.
//   The owner hears on the message thread that a settle changed the user
//   model. Posts go through this class's lifeline: stop() cuts it, so
//   nothing posted reaches a listener or the owner after teardown.
class InstrumentLoader : public LoadEvents {
public:
    // Who chose an instrument: the host (its program, a project it opens,
    // the processor's own first load), or the user in the plug-in's window,
    // which the host must hear as an edit so that its project saves it.
    enum class Chooser { host, user };

    // What the loader asks of the processor that holds it.
    class Owner {
    public:
        // Loader thread: stops (true) or resumes the audio processing.
        virtual void suspendAudio(bool suspend) = 0;
        // Message thread: a load changed the user model, or the user chose
        // the instrument it loaded; the host parameters follow it, and the
        // user's choice is an edit of the host's.
        virtual void modelSettled(Chooser chooser) = 0;
        // Message thread: a load ended well.
        virtual void loadSucceeded() = 0;

    protected:
        ~Owner() = default;
    };

    // The engine, its access, the model and the project's state are the
    // owner's; the loader writes the engine only while processing is
    // suspended. shuttingDown is the owner's flag, raised before stop(); the
    // engine abandons a load when it sees it.
    InstrumentLoader(Owner& owner, MInstrument& engine, EngineAccess& engineAccess, UserModel& userModel,
                     ProjectState& project, const CurrentInstrumentLibrary& library,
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
    // loaded is not read again (one whose load failed is). Pending jobs are
    // dropped; a running one finishes. A choice of the user's or the host's:
    // the project's state hears of it first.
    void request(int index, juce::String path, Chooser chooser);
    // [requests] The instrument a restored state names, asked for by
    // ProjectState::restore under its lock: as request, and when the path is already pending or
    // loaded, with laysRecord, a state job lays the restored record over it
    // after whatever runs now.
    void requestRestored(juce::String path, bool laysRecord);
    // [requests] The editor's reload of the instrument that loaded last,
    // after a later load failed: it gives the editor something to play, but
    // chooses nothing, and its settle leaves a kept restored record as it is.
    void reloadLastGood();
    // [requests] A rescan replaced the library: the program index is
    // forgotten until a listed file loads again.
    void libraryReplaced();

    // LoadEvents: [any] but the audio thread.
    void addListener(std::shared_ptr<LoadListener> listener) override;
    void removeListener(const LoadListener* listener) override;
    // Loader thread (the engine's progress report): posted to the listeners.
    void reportProgress(double fraction);
    // Message thread, while the running job waits for the user's folder
    // choice: the listeners hear it at once.
    void tellSampleMissing(const juce::String& fileName);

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
    // Who asked for a load: the editor's reload keeps a kept restored
    // record through its settle; any other settle ends it. The user's choice
    // is announced even when the values it brings are those held already.
    enum class Origin { hostChoice, userChoice, restoredState, editorReload };
    void queueLoad(int index, juce::String path, bool laysRecord, Origin origin);
    void loadJob(const juce::String& path, std::uint32_t request, Origin origin);
    void stateJob(const juce::String& path, std::uint32_t request);
    // Loader thread: runs change() with processing suspended and the engine
    // held. When it returns true (the engine is complete and holds path) and
    // no later load was requested, the project's state settles the model
    // over the engine before processing resumes, and the parameters follow
    // on the message thread.
    template <typename Change>
    bool rebuildEngine(const juce::String& path, std::uint32_t request, Origin origin, Change&& change);
    // Runs fn(owner) later on the message thread, unless stopped by then.
    template <typename Function>
    void postToOwner(Function&& fn);
    std::vector<std::shared_ptr<LoadListener>> listenersNow() const;
    // Calls event(listener) for each listener, on this thread.
    template <typename Event>
    void tellListenersNow(Event&& event) const;
    // The same later on the message thread, unless stopped by then.
    template <typename Event>
    void postToListeners(Event&& event);
    Owner& owner;
    MInstrument& engine;
    EngineAccess& engineAccess;
    UserModel& userModel;
    ProjectState& project;
    const CurrentInstrumentLibrary& library;
    const std::atomic<bool>& shuttingDown;

    // Guards the paths, and the request number's taking together with its
    // job's queueing. Never held across the disk, a rebuild or a wait for
    // another thread.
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

    // Held only to copy or change the list, never across a call.
    mutable platform::Mutex listenersMutex;
    std::vector<std::shared_ptr<LoadListener>> listeners;

    std::shared_ptr<kovwin::Lifeline<InstrumentLoader>> lifeline;
    // Declared last: stopped before anything its jobs touch goes.
    kovwin::LoaderThread jobs;
};
