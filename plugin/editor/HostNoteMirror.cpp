/*
 * Shows on the player panel MIDI that reached the engine another way, without letting it play
 * again. Host MIDI is pushed into hostMidi on the audio thread and shown when showQueuedHostMidi
 * runs. A note button's note goes to the keyboard at once, and to the other controls through a
 * posted NoteButtonMessage that handleMessage unpacks. Both paths end in showOnKeyboard and
 * showOnControls. These mark their own changes (settingKeyboard, the button's name) so the panel's
 * listeners can skip them.
 */
#include "plugin/editor/HostNoteMirror.h"

#include "engine/control/PanelControls.h"
#include "plugin/editor/PanelControlIds.h"
#include "plugin/MessageThreadRule.h"
#include "plugin/editor/ControlProperties.h"

using panel::controlId;
using panel::kReflectingName;

namespace {

// A note button's note-on or note-off, carried to the message thread's next
// turn.
class NoteButtonMessage : public juce::Message {
public:
    explicit NoteButtonMessage(const juce::MidiMessage& m) : message(m) {}
    juce::MidiMessage message;
};

} // namespace

void HostNoteMirror::setPanel(CPlayerGUI* shownOn)
{
    panel = shownOn;
}

void HostNoteMirror::reflectHostMidi(const juce::MidiMessage& message)
{
    hostMidi.push(message);
}

void HostNoteMirror::showQueuedHostMidi()
{
    kovwin::expectMessageThread("HostNoteMirror::showQueuedHostMidi");
    // With no panel, each message handed to the callback is shown nowhere.
    hostMidi.drain([this](const juce::MidiMessage& message) {
        if (panel == nullptr)
            return;
        showOnKeyboard(message);
        showOnControls(message);
    });
}

void HostNoteMirror::showNoteButtonNote(const juce::MidiMessage& message)
{
    kovwin::expectMessageThread("HostNoteMirror::showNoteButtonNote");
    if (panel != nullptr)
        showOnKeyboard(message);
    postNoteMessage(message);
}

void HostNoteMirror::postNoteMessage(const juce::MidiMessage& message)
{
    kovwin::expectMessageThread("HostNoteMirror::postNoteMessage");
    postMessage(new NoteButtonMessage(message));
}

void HostNoteMirror::handleMessage(const juce::Message& posted)
{
    kovwin::expectMessageThread("HostNoteMirror::handleMessage");
    if (const auto* carried = dynamic_cast<const NoteButtonMessage*>(&posted))
        showOnControls(carried->message);
}

void HostNoteMirror::showOnKeyboard(const juce::MidiMessage& message)
{
    if (!message.isNoteOnOrOff())
        return;
    // Held true while keyboardState calls its listeners, so the panel's keyboard listener sees
    // isShowingNote and queues nothing. The setter puts the old value back on leaving.
    const juce::ScopedValueSetter<bool> setting(settingKeyboard, true);
    if (message.isNoteOn())
        panel->keyboardState.noteOn(message.getChannel(), message.getNoteNumber(), message.getFloatVelocity());
    else
        panel->keyboardState.noteOff(message.getChannel(), message.getNoteNumber(), 0.0f);
}

// The note buttons of a note, the knobs of a controller, the bend knob.
void HostNoteMirror::showOnControls(const juce::MidiMessage& message)
{
    if (panel == nullptr || message.getRawDataSize() < 1)
        return;
    const auto* data = message.getRawData();
    const int size = message.getRawDataSize();
    // The low nibble is the channel and is ignored: 0x93 and 0x90 both read as a note-on.
    const int type = data[0] & 0xF0;
    const int d1 = size > 1 ? data[1] : 0;
    const int d2 = size > 2 ? data[2] : 0;

    if (type == 0x80 || type == 0x90) {
        for (auto* button : panel->buttons) {
            // A button the layout gives no note (0) shows no host note.
            const int note = panel::noteNumber(*button);
            if (controlId(*button) != panel::noteButton || note == 0 || note != d1)
                continue;
            button->setName(kReflectingName);
            // A note-on with velocity 0 releases the button, as a note-off does.
            button->setState(type == 0x90 && d2 > 0 ? juce::Button::buttonDown : juce::Button::buttonNormal);
            button->setName({});
        }
    }
    for (auto* knob : panel->knobs) {
        const int id = controlId(*knob);
        if (type == 0xB0) {
            if (control::controllerOfKnob(id) == d1)
                knob->setValue(d2 / 127.0, juce::dontSendNotification);
        } else if (type == 0xE0 && id == control::bendKnob) {
            // The 14-bit bend has its low part in d1 and its high part in d2. The centre (0, 64)
            // gives 8192 / 16383, about 0.5; (127, 127) gives 1.0.
            knob->setValue(static_cast<float>(d2 * 128 + d1) / 16383.0f, juce::dontSendNotification);
        }
    }
}
