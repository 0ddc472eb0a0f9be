#pragma once

#include "editor/CPlayerGUI.h"
#include "editor/HostMidiFifo.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <atomic>

// Shows on the player panel the notes the panel did not play itself: the
// host's notes, controllers and bends (on the keyboard, the note buttons of
// each note, the controller knobs and the bend knob), and a momentary note
// button's note (on the keyboard and the other buttons of that note). Nothing
// it shows reaches the engine again: a note button it moves is named
// "reflecting" meanwhile, and the keyboard's listener asks isShowingNote.
//
// Host MIDI comes from the audio thread through a fixed queue that the
// editor's meter timer drains; everything else is message thread only.
class HostNoteMirror : private juce::MessageListener {
public:
    HostNoteMirror() = default;

    // Message thread, or the editor's constructor: the panel shown on, null
    // when there is none (nothing is shown then). Not owned.
    void setPanel(CPlayerGUI* panel);

    // [any] Whether host MIDI is wanted: the editor is visible.
    bool isShowingHostNotes() const { return showingHostNotes.load(); }
    // Message thread, or the editor's constructor (a window shown there).
    void setShowingHostNotes(bool showing) { showingHostNotes = showing; }
    // Audio thread, under the processor's editor lock: queued without
    // allocating or locking; a full queue drops it from the display only.
    void reflectHostMidi(const juce::MidiMessage& message);
    // Message thread (the editor's meter tick): every queued host message.
    void showQueuedHostMidi();

    // Message thread: a momentary note button's note-on or note-off, shown
    // on the keyboard now and on every note button of that note at the next
    // turn (not from inside the button's own state change).
    void showNoteButtonNote(const juce::MidiMessage& message);
    // Message thread: shows a note, controller or bend on the note buttons
    // and knobs at the message thread's next turn. Messages still queued
    // when the mirror is destroyed are dropped.
    void postNoteMessage(const juce::MidiMessage& message);
    // Message thread: true while the mirror sets the keyboard.
    bool isShowingNote() const { return settingKeyboard; }

private:
    void handleMessage(const juce::Message&) override;
    void showOnKeyboard(const juce::MidiMessage& message);
    void showOnControls(const juce::MidiMessage& message);

    CPlayerGUI* panel = nullptr;
    HostMidiFifo hostMidi;
    std::atomic<bool> showingHostNotes { false };
    bool settingKeyboard = false;

    JUCE_DECLARE_NON_COPYABLE(HostNoteMirror)
};
