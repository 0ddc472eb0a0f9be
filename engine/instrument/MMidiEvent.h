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
