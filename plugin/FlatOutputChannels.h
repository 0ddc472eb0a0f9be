#pragma once

#include <algorithm>
#include <cstdint>

// Some hosts hand the outputs over other than as the processor's buses are
// laid out: one flat bus of every channel, one stereo bus, buses of odd
// sizes. Such a host still hears the processor: its output channels, counted
// across its buses in order (the first bus's channels, then the next bus's),
// take the processor's channels in order (Output 1 left and right first,
// then Output 2, ...). Processor channels the host lacks are dropped; host
// channels past the processor's are zeroed.
//
// Bus is the host's bus record: it has an int numChannels; channelsOf(bus)
// gives its array of channel pointers. The VST3 wrapper calls these with the
// host's buses; nothing here knows the plug-in format.
namespace kovwin {

// [any] Whether the bus list can be walked by anything that trusts its
// counts: no negative count of buses or channels, and an array wherever
// buses are counted.
template <typename Bus>
bool busesAreWellFormed(const Bus* buses, std::int32_t numBuses)
{
    if (numBuses < 0 || (numBuses > 0 && buses == nullptr))
        return false;
    return std::none_of(buses, buses + numBuses, [](const Bus& bus) { return bus.numChannels < 0; });
}

// [audio] Copies numSamples of each processor channel onto the host channel
// of the same index across buses[0, numBuses), and zeroes the host channels
// past the processor's. A null channel array or a null channel is left alone
// (a null array's channels still take their places). Call it only with
// buses that busesAreWellFormed accepts. Never allocates or locks.
template <typename Sample, typename Bus, typename ChannelsOf>
void copyToFlatOutputs(const Sample* const* processorChannels, int numProcessorChannels, Bus* buses,
                       std::int32_t numBuses, ChannelsOf channelsOf, std::int32_t numSamples)
{
    if (numSamples <= 0)
        return;
    std::int64_t hostChannel = 0;
    for (std::int32_t b = 0; b < numBuses; ++b) {
        Sample* const* channels = channelsOf(buses[b]);
        if (channels == nullptr) {
            hostChannel += buses[b].numChannels;
            continue;
        }
        for (std::int32_t c = 0; c < buses[b].numChannels; ++c, ++hostChannel) {
            Sample* out = channels[c];
            if (out == nullptr)
                continue;
            if (hostChannel < numProcessorChannels)
                std::copy_n(processorChannels[hostChannel], numSamples, out);
            else
                std::fill_n(out, numSamples, Sample(0));
        }
    }
}

} // namespace kovwin
