#include "HostInstanceTest.h"

#include <utility>

namespace kovwin::host {

HostInstanceTest::HostInstanceTest(HostTestOptions chosen)
    : options(std::move(chosen))
{
}

void HostInstanceTest::SetUp()
{
    for (const auto& name : options.demos)
        ASSERT_TRUE(writeDemoInstrument(sandbox.instrumentFolder().getChildFile(name)))
            << "the instrument writer did not write " << name;
    if (!options.createPlugin)
        return;
    plugin = create();
    ASSERT_NE(plugin, nullptr);
}

void HostInstanceTest::TearDown()
{
    if (plugin != nullptr)
        plugin->releaseResources();
    plugin.reset();
}

std::unique_ptr<juce::AudioPluginInstance> HostInstanceTest::create() const
{
    auto instance = loadPlugin(sandbox.bundle(), kSampleRate, options.blockSize);
    if (instance != nullptr)
        instance->prepareToPlay(kSampleRate, options.blockSize);
    return instance;
}

std::string HostInstanceTest::instrumentPath(const juce::String& name) const
{
    return sandbox.instrumentFolder().getChildFile(name).getFullPathName().toStdString();
}

juce::AudioBuffer<float> HostInstanceTest::renderBuffer(juce::AudioPluginInstance& instance, juce::MidiBuffer& midi) const
{
    return host::renderBuffer(instance, midi, options.blockSize);
}

RenderedBlock HostInstanceTest::renderBlock(juce::AudioPluginInstance& instance, juce::MidiBuffer& midi) const
{
    return host::renderBlock(instance, midi, options.blockSize);
}

bool HostInstanceTest::renderUntil(juce::AudioPluginInstance& instance, const std::function<bool()>& done) const
{
    return host::renderUntil(instance, done, options.blockSize, kWaitMs);
}

bool HostInstanceTest::waitForInstrument(juce::AudioPluginInstance& instance, const juce::String& name) const
{
    const std::string path = instrumentPath(name);
    return renderUntil(instance, [&] { return pathOf(rawState(instance)) == path; });
}

} // namespace kovwin::host
