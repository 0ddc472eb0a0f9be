#pragma once

#include <cstdint>
#include <type_traits>

// One queued MIDI message (in memory only): status (type in the high nibble,
// channel in the low one), two data bytes, a pad byte and the sample offset
// within the block at which it is due.
struct MMidiEvent {
    std::uint8_t status;
    std::uint8_t data1;
    std::uint8_t data2;
    std::uint8_t pad;
    std::int32_t sampleOffset;
};

static_assert(sizeof(MMidiEvent) == 8, "a queued MIDI event is 8 bytes");
static_assert(std::is_trivially_copyable<MMidiEvent>::value, "queued events are copied freely");

// The parts of a queued event.
inline int midiType(const MMidiEvent& event) { return event.status & 0xF0; }
inline int midiChannel(const MMidiEvent& event) { return event.status & 0x0F; }
// System messages carry no channel: their low nibble names the message.
inline bool isSystemMessage(const MMidiEvent& event) { return event.status >= 0xF0; }
inline bool isMidiDataByte(int value) { return value >= 0 && value <= 127; }

inline bool isNoteOn(const MMidiEvent& event) { return midiType(event) == 0x90 && event.data2 > 0; }
// A note-on with velocity 0 is a note-off, as running status sends it.
inline bool isNoteOff(const MMidiEvent& event)
{
    return midiType(event) == 0x80 || (midiType(event) == 0x90 && event.data2 == 0);
}

// The controllers that hold, release or silence notes.
enum class MidiController : std::uint8_t {
    sustainPedal = 64,
    allSoundOff = 120,
    resetAllControllers = 121,
    allNotesOff = 123,
};
constexpr int controllerNumber(MidiController controller) { return static_cast<int>(controller); }
// The sustain pedal holds from this value on and lets go below it.
constexpr int kSustainPedalThreshold = 64;

inline bool isController(const MMidiEvent& event, MidiController controller)
{
    return midiType(event) == 0xB0 && event.data1 == controllerNumber(controller);
}

// Events that end sound: a note-off, the sustain pedal let go, all sound
// off, all notes off and the controller reset (which lets the pedal go and
// silences every voice). A full queue keeps room for them.
inline bool endsSound(const MMidiEvent& event)
{
    return isNoteOff(event) || isController(event, MidiController::allSoundOff) ||
           isController(event, MidiController::allNotesOff) ||
           isController(event, MidiController::resetAllControllers) ||
           (isController(event, MidiController::sustainPedal) && event.data2 < kSustainPedalThreshold);
}
