#pragma once

#include "plugin/Lifeline.h"
#include "plugin/LoadListener.h"

#include <memory>

class CKovGUI;

// The window's ear on the loader: hands each load event to the window while
// it lives. The loader may still call loadStarting on its own thread after
// the window has removed this listener, so the window is reached only
// through a lifeline, which it severs first in its destructor.
//
// Threads: loadStarting on the loader thread (it reads the instrument's
// header there and posts the colour); the rest on the message thread.
class EditorLoadEvents : public LoadListener {
public:
    explicit EditorLoadEvents(CKovGUI& window);
    // Message thread (or a host thread holding the message manager's lock),
    // from the window's destructor.
    void sever() { line->sever(); }

    void loadRequested() override;
    void loadStarting(const juce::String& path) override;
    void loadProgress(double fraction) override;
    void sampleMissing(const juce::String& fileName) override;
    void loadFinished(const LoadOutcome& outcome) override;
    void loadFailed(const LoadOutcome& outcome) override;

private:
    std::shared_ptr<kovwin::Lifeline<CKovGUI>> line;
};
