// Hosts that hand the plug-in its outputs their own way, through the
// component's own audio interface: one flat bus of every channel, one stereo
// bus, buses of odd sizes. Each must hear what a host that arranges the
// sixteen stereo buses hears, channel for channel in order, its surplus
// channels silent; a malformed bus list or an oversized block does no harm.
#include "HostInstanceTest.h"
#include "MallocCount.h"

#include <gtest/gtest.h>

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstevents.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace Vst = Steinberg::Vst;

// The block size the instances are prepared for; the oversized case sends twice this.
constexpr int kBlock = 512;
// Four measured blocks of 512 give 2048 samples per channel to compare.
constexpr int kBlocks = 4;
// Sixteen stereo buses make 32 channels. Any host channel at or past this index has no processor
// channel and must stay silent.
constexpr int kProcessorChannels = 32;
// The same key goes to the component as a VST3 note-on and to the reference as a MIDI note-on.
constexpr std::int16_t kKey = 69;
// What a host channel holds before the plug-in writes it.
constexpr float kUnwritten = 0.25f;

// The host's events of one block: at most one note-on.
class BlockEvents : public Vst::IEventList {
public:
    // Replaces any earlier event, so the list holds exactly one note-on. Its value-initialised
    // fields put it at sample offset 0 on bus 0, with full velocity and no note id.
    void setNoteOn(std::int16_t key)
    {
        events.clear();
        Vst::Event event {};
        event.type = Vst::Event::kNoteOnEvent;
        event.noteOn.pitch = key;
        event.noteOn.velocity = 1.0f;
        event.noteOn.noteId = -1;
        events.push_back(event);
    }
    // Blocks after the first carry no events at all.
    void clear() { events.clear(); }

    // No other interface is offered, and the out pointer is cleared.
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** object) override
    {
        *object = nullptr;
        return Steinberg::kNoInterface;
    }
    // Returns a fixed count: the list lives on the test's stack, so no release by the plug-in can
    // delete it.
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
    Steinberg::int32 PLUGIN_API getEventCount() override { return static_cast<Steinberg::int32>(events.size()); }
    // Any index outside the list is refused with kInvalidArgument.
    Steinberg::tresult PLUGIN_API getEvent(Steinberg::int32 index, Vst::Event& event) override
    {
        if (index < 0 || index >= getEventCount())
            return Steinberg::kInvalidArgument;
        event = events[static_cast<std::size_t>(index)];
        return Steinberg::kResultOk;
    }
    // The plug-in only reads this list; adding to it is refused.
    Steinberg::tresult PLUGIN_API addEvent(Vst::Event&) override { return Steinberg::kResultFalse; }

private:
    std::vector<Vst::Event> events;
};

// Output buses as a host lays them out: their channels' samples and the
// records the plug-in gets.
class HostOutputs {
public:
    // Builds every channel's samples first, each filled with kUnwritten, and then hands out
    // pointers in the same order, so channels() lists the channels bus by bus. For { 3, 1, 31 },
    // bus 0 gets channels 0 to 2, bus 1 gets channel 3, and bus 2 gets channels 4 to 34.
    explicit HostOutputs(const std::vector<int>& channelsPerBus, int numSamples = kBlock)
        : samples(numSamples), channelPointers(channelsPerBus.size()), buses(channelsPerBus.size())
    {
        for (std::size_t b = 0; b < channelsPerBus.size(); ++b) {
            for (int c = 0; c < channelsPerBus[b]; ++c)
                storage.emplace_back(static_cast<std::size_t>(samples), kUnwritten);
        }
        std::size_t next = 0;
        for (std::size_t b = 0; b < channelsPerBus.size(); ++b) {
            for (int c = 0; c < channelsPerBus[b]; ++c)
                channelPointers[b].push_back(storage[next++].data());
            buses[b].numChannels = channelsPerBus[b];
            buses[b].channelBuffers32 = channelPointers[b].data();
        }
    }

    // Builds a fresh record for one block. It has no inputs, is realtime and 32-bit, and points at
    // the same buses each time. Outputs are null when there are no buses, so a caller can still
    // forge the returned copy.
    Vst::ProcessData data(Vst::IEventList& events)
    {
        Vst::ProcessData result;
        result.processMode = Vst::kRealtime;
        result.symbolicSampleSize = Vst::kSample32;
        result.numSamples = samples;
        result.numOutputs = static_cast<Steinberg::int32>(buses.size());
        result.outputs = buses.empty() ? nullptr : buses.data();
        result.inputEvents = &events;
        return result;
    }

    // The host's channels counted across its buses in order.
    const std::vector<std::vector<float>>& channels() const { return storage; }
    // Mutable, so a test can break a bus record after it is built.
    std::vector<Vst::AudioBusBuffers>& records() { return buses; }

private:
    int samples;
    std::vector<std::vector<float>> storage;
    // Each bus's vector of channel pointers; its data() is what the bus record hands the plug-in.
    std::vector<std::vector<float*>> channelPointers;
    std::vector<Vst::AudioBusBuffers> buses;
};

struct Layout {
    std::string name;
    std::vector<int> channelsPerBus;
};

// Lets gtest print a layout by its name in failure messages.
void PrintTo(const Layout& layout, std::ostream* out)
{
    *out << layout.name;
}

// Mean power of both channels in dB, over 2 * N samples. A constant 1.0 on both channels gives 0
// dB, and silence gives log10(0), so minus infinity. The right channel must be at least as long as
// the left.
double rmsDb(const std::vector<float>& left, const std::vector<float>& right)
{
    double sum = 0.0;
    for (std::size_t i = 0; i < left.size(); ++i)
        sum += static_cast<double>(left[i]) * left[i] + static_cast<double>(right[i]) * right[i];
    return 10.0 * std::log10(sum / static_cast<double>(2 * left.size()));
}

class FlatOutputBus : public kovwin::host::HostInstanceTest {
protected:
    FlatOutputBus()
        : HostInstanceTest({ { "Demo.tak" }, kBlock })
    {
    }

    // The component's audio processor, through the host's instance.
    static Vst::IAudioProcessor* audioProcessorOf(juce::AudioPluginInstance& instance)
    {
        // The visitor yields the VST3 client's IComponent; for any other format it stays null.
        struct ComponentOf : juce::ExtensionsVisitor {
            void visitVST3Client(const VST3Client& client) override { component = client.getIComponentPtr(); }
            Vst::IComponent* component = nullptr;
        } visitor;
        instance.getExtensions(visitor);
        Vst::IComponent* component = visitor.component;
        Vst::IAudioProcessor* processor = nullptr;
        // A successful query adds a reference, which each caller releases when it is done.
        if (component == nullptr
            || component->queryInterface(Vst::IAudioProcessor::iid, reinterpret_cast<void**>(&processor))
                   != Steinberg::kResultOk)
            return nullptr;
        return processor;
    }

    // Once the instrument plays, a probe note and its release die away, so
    // every instance starts the measured note from the same quiet.
    bool settle(juce::AudioPluginInstance& instance) const
    {
        // Probe notes are rendered until one sounds, then all notes are released. About a second
        // of empty blocks (kSampleRate / kBlock) lets the tail die away.
        const bool sounded = renderUntil(instance, [&] {
            juce::MidiBuffer probe;
            probe.addEvent(juce::MidiMessage::noteOn(1, 60, juce::uint8(127)), 0);
            return renderBuffer(instance, probe).getMagnitude(0, 0, kBlock) > 0.0f;
        });
        juce::MidiBuffer off;
        off.addEvent(juce::MidiMessage::allNotesOff(1), 0);
        renderBuffer(instance, off);
        for (int i = 0; i < static_cast<int>(kSampleRate) / kBlock; ++i) {
            juce::MidiBuffer none;
            renderBuffer(instance, none);
        }
        // Reports whether the instrument sounded, even though the tail was rendered either way.
        return sounded;
    }
};

class FlatOutputLayouts : public FlatOutputBus, public testing::WithParamInterface<Layout> {};

TEST_P(FlatOutputLayouts, KeyOnTheHostsOwnLayoutSoundsAsOnTheSixteenBuses)
{
    // A second instance, driven through JUCE's host on its sixteen stereo buses, gives the
    // expected output.
    auto reference = create();
    ASSERT_NE(reference, nullptr);
    ASSERT_TRUE(settle(*plugin));
    ASSERT_TRUE(settle(*reference));
    // The fixture's own instance is driven straight through the component, on the host's layout.
    Vst::IAudioProcessor* processor = audioProcessorOf(*plugin);
    ASSERT_NE(processor, nullptr);

    // The same note, on the host's layout straight through the component and
    // on sixteen stereo buses through the host's instance.
    const int hostChannels = [&] {
        int n = 0;
        for (int c : GetParam().channelsPerBus)
            n += c;
        return n;
    }();
    std::vector<std::vector<float>> heard(static_cast<std::size_t>(hostChannels));
    std::vector<std::vector<float>> expected(static_cast<std::size_t>(kProcessorChannels));
    BlockEvents events;
    for (int block = 0; block < kBlocks; ++block) {
        // New outputs each block, so a channel the plug-in skips shows 0.25 instead of silence.
        HostOutputs outputs(GetParam().channelsPerBus);
        juce::MidiBuffer midi;
        // Both paths get the note in block 0 only, so their outputs can match sample for sample.
        if (block == 0) {
            events.setNoteOn(kKey);
            midi.addEvent(juce::MidiMessage::noteOn(1, kKey, juce::uint8(127)), 0);
        } else {
            events.clear();
        }
        Vst::ProcessData data = outputs.data(events);
        ASSERT_EQ(processor->process(data), Steinberg::kResultOk);
        for (int h = 0; h < hostChannels; ++h)
            heard[h].insert(heard[h].end(), outputs.channels()[h].begin(), outputs.channels()[h].end());

        const auto buffer = renderBuffer(*reference, midi);
        for (int ch = 0; ch < kProcessorChannels; ++ch)
            expected[ch].insert(expected[ch].end(), buffer.getReadPointer(ch), buffer.getReadPointer(ch) + kBlock);
    }
    processor->release();

    // Without a real note, both sides could be silent and every comparison below would pass.
    const double referenceDb = rmsDb(expected[0], expected[1]);
    ASSERT_GT(referenceDb, -60.0) << "the note did not sound through the host's instance";
    // The first pair is the first two host channels, wherever they fall. For { 3, 1, 31 } both are
    // on bus 0.
    if (hostChannels >= 2) {
        const double heardDb = rmsDb(heard[0], heard[1]);
        RecordProperty("FirstPairRmsDb", std::to_string(heardDb));
        EXPECT_NEAR(heardDb, referenceDb, 0.1) << "first pair at " << heardDb << " dBFS, the sixteen buses at "
                                               << referenceDb;
    }
    // Channels below 32 must equal the reference exactly, and any further ones must be zero rather
    // than kUnwritten. Only the host's channels are checked, so one stereo bus checks channels 0
    // and 1.
    for (int h = 0; h < hostChannels; ++h) {
        const std::vector<float> silence(static_cast<std::size_t>(kBlock * kBlocks), 0.0f);
        const auto& want = h < kProcessorChannels ? expected[h] : silence;
        EXPECT_EQ(heard[h], want) << "host channel " << h;
    }
}

// The host's audio thread: after a first block, blocks that start and play
// a note allocate nothing, whatever the layout.
TEST_P(FlatOutputLayouts, BlocksAllocateNothingOnTheHostsThread)
{
    if (!kovwin::host::canCountMallocs())
        GTEST_SKIP() << "this build leaves malloc to its sanitizer or C runtime";
    ASSERT_TRUE(settle(*plugin));
    Vst::IAudioProcessor* processor = audioProcessorOf(*plugin);
    ASSERT_NE(processor, nullptr);
    // One set of outputs is reused, so no test-side allocation happens between the counted calls.
    HostOutputs outputs(GetParam().channelsPerBus);
    BlockEvents events;
    // This first block is not counted: it may allocate.
    Vst::ProcessData warmUp = outputs.data(events);
    ASSERT_EQ(processor->process(warmUp), Steinberg::kResultOk);

    std::size_t calls = 0;
    for (int block = 0; block < kBlocks; ++block) {
        if (block == 0)
            events.setNoteOn(kKey);
        else
            events.clear();
        Vst::ProcessData data = outputs.data(events);
        // Counts only around process(), so the test's own work is left out.
        kovwin::host::ScopedMallocCount count;
        const auto result = processor->process(data);
        calls += count.calls();
        ASSERT_EQ(result, Steinberg::kResultOk);
    }
    processor->release();
    EXPECT_EQ(calls, 0u) << "mallocs in " << kBlocks << " blocks";
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, FlatOutputLayouts,
    testing::Values(Layout { "OneBusOfAllChannels", { 32 } }, Layout { "OneStereoBus", { 2 } },
                    Layout { "SixteenStereoBuses", std::vector<int>(16, 2) },
                    Layout { "OddSizesPastTheProcessors", { 3, 1, 31 } }),
    [](const testing::TestParamInfo<Layout>& layout) { return layout.param.name; });

TEST_F(FlatOutputBus, MalformedOutputsAndOversizedBlocksDoNoHarm)
{
    ASSERT_TRUE(settle(*plugin));
    Vst::IAudioProcessor* processor = audioProcessorOf(*plugin);
    ASSERT_NE(processor, nullptr);
    BlockEvents events;
    events.setNoteOn(kKey);

    // No buses: zero outputs and a null array.
    HostOutputs none({});
    Vst::ProcessData noBuses = none.data(events);
    EXPECT_EQ(processor->process(noBuses), Steinberg::kResultOk);

    // Bus 0 has a null channel, and bus 1 has no channel array at all.
    HostOutputs holes({ 2, 4 });
    holes.records()[0].channelBuffers32[1] = nullptr;
    holes.records()[1].channelBuffers32 = nullptr;
    Vst::ProcessData withHoles = holes.data(events);
    EXPECT_EQ(processor->process(withHoles), Steinberg::kResultOk);

    HostOutputs negative({ 2 });
    // A bus that claims a negative channel count.
    negative.records()[0].numChannels = -2;
    Vst::ProcessData negativeCount = negative.data(events);
    EXPECT_EQ(processor->process(negativeCount), Steinberg::kResultOk);
    // Three outputs claimed with no array behind them.
    Vst::ProcessData missingArray = negative.data(events);
    missingArray.numOutputs = 3;
    missingArray.outputs = nullptr;
    EXPECT_EQ(processor->process(missingArray), Steinberg::kResultOk);

    // Twice the block the instance was prepared for: silence, not an overrun.
    HostOutputs oversized(std::vector<int>(16, 2), 2 * kBlock);
    Vst::ProcessData longBlock = oversized.data(events);
    EXPECT_EQ(processor->process(longBlock), Steinberg::kResultOk);
    // Every sample of the 1024 must be zero; a single 0.25 would mean part of the block went
    // unwritten.
    for (const auto& channel : oversized.channels())
        EXPECT_EQ(channel, std::vector<float>(channel.size(), 0.0f));
    // Drops the reference the query added.
    processor->release();
}

} // namespace
