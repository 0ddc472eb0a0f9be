/*
 * Copies each short message into the slot the AbstractFifo hands out, and rebuilds a MidiMessage
 * from that slot when the consumer reads it.
 */
#include "editor/HostMidiFifo.h"

#include <algorithm>

bool HostMidiFifo::push(const juce::MidiMessage& message)
{
    const int size = message.getRawDataSize();
    if (size < 1 || size > 3)
        return false;
    // The write scope commits the slot when it is destroyed at return, after the event is filled,
    // so drain never sees a half-written event.
    const auto scope = fifo.write(1);
    if (scope.blockSize1 + scope.blockSize2 < 1)
        return false;
    Event& event = events[static_cast<std::size_t>(scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)];
    std::copy_n(message.getRawData(), size, event.bytes);
    event.size = static_cast<std::uint8_t>(size);
    return true;
}

juce::MidiMessage HostMidiFifo::messageAt(int slot) const
{
    const Event& event = events[static_cast<std::size_t>(slot)];
    return juce::MidiMessage(event.bytes, event.size);
}
