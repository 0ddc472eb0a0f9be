#pragma once

#include "editor/PanelDescription.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <string>

// How a load ended.
struct LoadOutcome {
    juce::String path;
    bool succeeded = false;
    // The engine's reason, when it has one for the user (UTF-8).
    std::string detail;
    // The loaded instrument's panel; null when the load failed.
    std::shared_ptr<const PanelDescription> panel;
};

// What the loader tells whoever registered with it (the editor, the
// processor). Every load that is requested ends in loadFinished or
// loadFailed for each job that ran, in order; a job dropped before it
// started tells nothing.
//
// Threads: loadStarting on the loader thread, where a listener may read the
// instrument's file (the requesting and message threads never wait on the
// disk); it must not wait for the message thread. Everything else on the
// message thread, posted (never while the loader waits for it), but
// sampleMissing, which the loader waits through.
class LoadListener {
public:
    virtual ~LoadListener() = default;

    // Message thread: a load was asked for.
    virtual void loadRequested() {}
    // Loader thread: the job for path starts, before the engine is rebuilt.
    virtual void loadStarting(const juce::String& path) { juce::ignoreUnused(path); }
    // Message thread: the running job's progress, 0 to 1.
    virtual void loadProgress(double fraction) { juce::ignoreUnused(fraction); }
    // Message thread, told at once (not posted): the running job waits for
    // the user to point at a folder holding the sample file fileName; the
    // folder chooser opens right after.
    virtual void sampleMissing(const juce::String& fileName) { juce::ignoreUnused(fileName); }
    // Message thread: a job ended.
    virtual void loadFinished(const LoadOutcome& outcome) { juce::ignoreUnused(outcome); }
    virtual void loadFailed(const LoadOutcome& outcome) { juce::ignoreUnused(outcome); }
};

// Where listeners register. [any] but the audio thread. A listener removed
// hears nothing that is delivered after removeListener returns; one being
// called on the loader thread at that moment finishes its call, which is why
// listeners are shared.
class LoadEvents {
public:
    virtual void addListener(std::shared_ptr<LoadListener> listener) = 0;
    virtual void removeListener(const LoadListener* listener) = 0;

protected:
    ~LoadEvents() = default;
};
