#pragma once

#include "HostFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kovwin::host {

// A demo instrument for the instrument folder, with no player layout, the
// instrument writer's built-in one, or one of its own (layout XML).
struct DemoInstrument {
    DemoInstrument(const char* fileName)
        : name(fileName)
    {
    }
    static DemoInstrument withBuiltInLayout(const char* fileName);
    static DemoInstrument withLayout(const char* fileName, const juce::String& layoutXml);

    juce::String name;
    bool builtInLayout = false;
    juce::String layoutXml;
};

// What a suite of host tests starts from.
struct HostTestOptions {
    // Demo instruments written into the instrument folder; the plug-in offers
    // them as programs in this order.
    std::vector<DemoInstrument> demos;
    int blockSize = 256;
    // SetUp creates `plugin`, prepared, its first load under way.
    bool createPlugin = true;
};

// The base of the host test suites: a sandboxed bundle with demo instruments
// beside it, and instances of it made as a DAW makes them, through the VST3
// host and prepared at 44.1 kHz for blocks of one size. Message thread.
class HostInstanceTest : public testing::Test {
public:
    static constexpr double kSampleRate = 44100.0;

protected:
    // A load of a demo instrument ends well within this.
    static constexpr int kWaitMs = kovwin::host::kLoadWaitMs;

    explicit HostInstanceTest(HostTestOptions chosen);

    void SetUp() override;
    void TearDown() override;

    // A new prepared instance; null when the host cannot load the bundle.
    std::unique_ptr<juce::AudioPluginInstance> create() const;

    std::string instrumentPath(const juce::String& name) const;

    // One block of silence with these events: every output, or what
    // renderBlock tells of it.
    juce::AudioBuffer<float> renderBuffer(juce::AudioPluginInstance& instance, juce::MidiBuffer& midi) const;
    RenderedBlock renderBlock(juce::AudioPluginInstance& instance, juce::MidiBuffer& midi) const;
    // Renders silence until done() holds; false after kWaitMs.
    bool renderUntil(juce::AudioPluginInstance& instance, const std::function<bool()>& done) const;
    // Whether the instance's state names the instrument: its load has ended.
    bool hasLoaded(juce::AudioPluginInstance& instance, const juce::String& name) const;
    // Renders silence until the instance has loaded the instrument.
    bool waitForInstrument(juce::AudioPluginInstance& instance, const juce::String& name) const;
    // The same without rendering: runs the host's messages only, as a host
    // with its editor open does while the audio runs elsewhere (or not at all).
    bool waitForInstrumentOnMessages(juce::AudioPluginInstance& instance, const juce::String& name) const;
    // Sends a note-on (middle C, full velocity) at this offset, block after
    // block, until bus one sounds: the first instrument loads in the
    // background after the plug-in is created, and the host gets silence
    // until it is ready. The block that sounded; no channels after kWaitMs.
    juce::AudioBuffer<float> renderFirstSoundingNote(juce::AudioPluginInstance& instance, int offset) const;

    const HostTestOptions options;
    BundleSandbox sandbox;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

} // namespace kovwin::host
