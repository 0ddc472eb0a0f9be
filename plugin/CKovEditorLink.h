#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

#include <memory>

struct PanelDescription;

// What the processor asks of its open editor. The editor implements it,
// registers itself with CKov::attachEditor in its constructor and calls
// CKov::detachEditor first thing in its destructor: from then on no thread
// reaches it through the processor. The processor never keeps the pointer
// that the framework's getActiveEditor returns, which the host may delete
// between a check and a use.
class CKovEditorLink {
public:
    // Audio thread, while the processor holds its editor lock: no locks of
    // the editor's own, no waiting, no allocation.
    virtual bool isShowingHostNotes() const = 0;
    // Queues a host note, controller or pitch bend (time-stamped with its
    // sample position) in a fixed queue; the editor shows it on the message
    // thread at its meters' next tick (on-screen keyboard, note buttons,
    // knobs). A full queue drops it from the display only.
    virtual void reflectHostMidi(const juce::MidiMessage& message) = 0;

    // Message thread only.
    virtual void setOverlayColour(juce::Colour colour) = 0;
    virtual void showLoadingOverlay(int delayMs) = 0;
    virtual void hideLoadingOverlay() = 0;
    virtual void setLoadProgress(double fraction) = 0;
    // A load ended: its panel description, made when it ended (never null).
    virtual void instrumentLoaded(std::shared_ptr<const PanelDescription> panel) = 0;
    // An asynchronous alert with one "OK" button.
    virtual void showAlert(const juce::String& title, const juce::String& message) = 0;

protected:
    ~CKovEditorLink() = default;
};
