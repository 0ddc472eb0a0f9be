#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

// Short MIDI messages handed from the audio thread to the message thread
// without allocating or locking: one producer, one consumer, a fixed number
// of slots. When the message thread falls behind, the newest events are
// dropped: the display misses them, the sound never does.
class HostMidiFifo {
public:
    static constexpr int kSlots = 1024;

    // The one producer (the audio thread). False when the queue is full or
    // the message is not a one- to three-byte message.
    bool push(const juce::MidiMessage& message);

    // The one consumer (the message thread): every queued message, oldest
    // first, as a MidiMessage of its own.
    template <typename Show>
    void drain(Show&& show)
    {
        const auto scope = fifo.read(fifo.getNumReady());
        for (int i = 0; i < scope.blockSize1; ++i)
            show(messageAt(scope.startIndex1 + i));
        for (int i = 0; i < scope.blockSize2; ++i)
            show(messageAt(scope.startIndex2 + i));
    }

private:
    struct Event {
        std::uint8_t bytes[3];
        std::uint8_t size;
    };

    juce::MidiMessage messageAt(int slot) const;

    juce::AbstractFifo fifo { kSlots };
    std::array<Event, kSlots> events {};
};
