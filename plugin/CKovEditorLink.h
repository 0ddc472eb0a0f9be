#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// What the audio thread asks of the open editor (the loader's events reach
// it through LoadListener). The editor implements it,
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

protected:
    ~CKovEditorLink() = default;
};
