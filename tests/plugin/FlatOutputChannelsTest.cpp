// The processor's channels on outputs a host lays out its own way: taken in
// order across the host's buses, the surplus host channels zeroed, missing
// arrays and channels passed over.
#include "plugin/FlatOutputChannels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr int kProcessorChannels = 32;
constexpr int kSamples = 8;
// What a host channel holds before the call: any value the copy never makes.
constexpr float kUntouched = -7.0f;

// Bus stands in for a host's bus: an array of channel pointers and its count. channelsOf is how
// the copy reaches that array.
struct Bus {
    float** channels = nullptr;
    std::int32_t numChannels = 0;
};

float** channelsOf(Bus& bus)
{
    return bus.channels;
}

struct HostBus {
    std::int32_t channels;
    // nullArray makes the bus's whole array null. nullChannel nulls one channel pointer, and -1
    // nulls none.
    bool nullArray = false;
    int nullChannel = -1;
};

struct Case {
    std::string name;
    std::vector<HostBus> buses;
};

// Processor channel k carries k + 1 throughout; a host channel at flat
// position h must end up with h + 1 there, 0 past the processor's channels.
float expectedAt(std::int64_t hostChannel)
{
    // For example, in the layout {3}, {1}, {31} the third bus's channel 0 sits at flat position 4
    // and gets 5. Its channel 28 sits at position 32, past the 32 processor channels, so it gets
    // 0.
    return hostChannel < kProcessorChannels ? static_cast<float>(hostChannel + 1) : 0.0f;
}

class FlatOutputs : public testing::TestWithParam<Case> {};

TEST_P(FlatOutputs, HostChannelsTakeTheProcessorsInOrder)
{
    std::vector<std::vector<float>> processor(kProcessorChannels);
    std::vector<const float*> processorPointers;
    for (int k = 0; k < kProcessorChannels; ++k) {
        processor[k].assign(kSamples, static_cast<float>(k + 1));
        processorPointers.push_back(processor[k].data());
    }

    const auto& layout = GetParam().buses;
    // Every host sample starts as kUntouched, so any place the copy skips still shows it.
    std::vector<std::vector<std::vector<float>>> storage(layout.size());
    std::vector<std::vector<float*>> pointers(layout.size());
    std::vector<Bus> buses(layout.size());
    for (std::size_t b = 0; b < layout.size(); ++b) {
        storage[b].assign(static_cast<std::size_t>(layout[b].channels), std::vector<float>(kSamples, kUntouched));
        for (int c = 0; c < layout[b].channels; ++c)
            pointers[b].push_back(c == layout[b].nullChannel ? nullptr : storage[b][c].data());
        buses[b].channels = layout[b].nullArray ? nullptr : pointers[b].data();
        buses[b].numChannels = layout[b].channels;
    }
    // The copy assumes a well-formed list. This check fails the case early if the test's layout is
    // not one.
    ASSERT_TRUE(kovwin::busesAreWellFormed(buses.data(), static_cast<std::int32_t>(buses.size())));

    kovwin::copyToFlatOutputs(processorPointers.data(), kProcessorChannels, buses.data(),
                              static_cast<std::int32_t>(buses.size()), channelsOf, kSamples);

    // The flat position counts absent channels too. A null array therefore keeps its places: in
    // NullArrayKeepsItsPlaces the third bus starts at position 6 and gets 7.
    std::int64_t hostChannel = 0;
    for (std::size_t b = 0; b < layout.size(); ++b)
        for (int c = 0; c < layout[b].channels; ++c, ++hostChannel) {
            // A null array or null channel must not be written, so it keeps kUntouched.
            const bool absent = layout[b].nullArray || c == layout[b].nullChannel;
            const float expected = absent ? kUntouched : expectedAt(hostChannel);
            for (int i = 0; i < kSamples; ++i)
                ASSERT_EQ(storage[b][c][i], expected) << "bus " << b << " channel " << c << " sample " << i;
        }
}

// These layouts cover the edge cases. A bus of zero channels takes no position. The 40-channel bus
// gets zeros at positions 32 to 39. No buses at all is also accepted.
INSTANTIATE_TEST_SUITE_P(
    Layouts, FlatOutputs,
    testing::Values(Case { "OneBusOfAll", { { 32 } } },
                    Case { "OneStereoBus", { { 2 } } },
                    Case { "SixteenStereoBuses", std::vector<HostBus>(16, HostBus { 2 }) },
                    Case { "OddSizesPastTheProcessors", { { 3 }, { 1 }, { 31 } } },
                    Case { "NoBuses", {} },
                    Case { "EmptyBusBetween", { { 2 }, { 0 }, { 2 } } },
                    Case { "NullChannelInWideBus", { { 40, false, 5 } } },
                    Case { "NullArrayKeepsItsPlaces", { { 2 }, { 4, true }, { 2 } } }),
    [](const testing::TestParamInfo<Case>& layout) { return layout.param.name; });

TEST(FlatOutputs, NoSamplesTouchesNothing)
{
    std::vector<float> processorChannel(kSamples, 1.0f);
    const float* processor[] = { processorChannel.data() };
    std::vector<float> host(kSamples, kUntouched);
    float* hostChannels[] = { host.data() };
    Bus bus { hostChannels, 1 };
    // A zero or negative sample count leaves every host sample as it was.
    for (std::int32_t samples : { 0, -1 }) {
        kovwin::copyToFlatOutputs(processor, 1, &bus, 1, channelsOf, samples);
        EXPECT_EQ(host, std::vector<float>(kSamples, kUntouched));
    }
}

TEST(FlatOutputs, MalformedBusListsAreRefused)
{
    float* none[] = { nullptr };
    Bus negative { none, -2 };
    Bus fine { none, 1 };
    const Bus mixed[] = { fine, negative };
    // A negative bus count is refused, and so is a null list with three buses. A list is also
    // refused if any counted bus has a negative channel count. A null list of zero buses passes,
    // and so does the first bus alone, since the count stops before the bad one.
    EXPECT_FALSE(kovwin::busesAreWellFormed(&fine, -1));
    EXPECT_FALSE(kovwin::busesAreWellFormed<Bus>(nullptr, 3));
    EXPECT_FALSE(kovwin::busesAreWellFormed(mixed, 2));
    EXPECT_TRUE(kovwin::busesAreWellFormed<Bus>(nullptr, 0));
    EXPECT_TRUE(kovwin::busesAreWellFormed(mixed, 1));
}

} // namespace
