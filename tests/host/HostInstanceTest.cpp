/*
 * Base fixture for host tests: SetUp writes each demo instrument into the sandbox's instrument
 * folder with the writer tool, in the options' order, and then, unless turned off, creates the
 * prepared plugin; TearDown releases resources before destroying it. The helpers pass the options'
 * block size and kWaitMs on to the shared host functions. hasLoaded compares the path at the head
 * of the instance's state with the sandbox path, which waitForInstrument polls while rendering and
 * waitForInstrumentOnMessages polls while running messages.
 */
#include "HostInstanceTest.h"

#include "HostDesktop.h"

#include <utility>

namespace kovwin::host {

namespace {
constexpr int kMiddleC = 60;
// Pause between note attempts, so a load still under way has time to finish.
constexpr int kNoteRetryMs = 20;
}

DemoInstrument DemoInstrument::withBuiltInLayout(const char* fileName)
{
    DemoInstrument demo(fileName);
    demo.builtInLayout = true;
    return demo;
}

DemoInstrument DemoInstrument::withLayout(const char* fileName, const juce::String& layoutXml)
{
    DemoInstrument demo(fileName);
    demo.layoutXml = layoutXml;
    return demo;
}

HostInstanceTest::HostInstanceTest(HostTestOptions chosen)
    : options(std::move(chosen))
{
}

void HostInstanceTest::SetUp()
{
    // The order here sets the order of programs; a layout of its own is written as
    // <name>.layout.xml in root.
    for (const auto& demo : options.demos) {
        juce::StringArray writerOptions;
        if (demo.builtInLayout)
            writerOptions.add("--default-layout");
        if (demo.layoutXml.isNotEmpty()) {
            const juce::File layout = sandbox.root().getChildFile(demo.name + ".layout.xml");
            // A failed ASSERT returns from SetUp, so no plugin is created after a failed write.
            ASSERT_TRUE(layout.replaceWithText(demo.layoutXml));
            writerOptions.addArray({ "--layout", layout.getFullPathName() });
        }
        ASSERT_TRUE(writeDemoInstrument(sandbox.instrumentFolder().getChildFile(demo.name), writerOptions))
            << "the instrument writer did not write " << demo.name;
    }
    if (!options.createPlugin)
        return;
    plugin = create();
    ASSERT_NE(plugin, nullptr);
}

void HostInstanceTest::TearDown()
{
    // releaseResources pairs with the prepareToPlay in create and runs before the instance is
    // destroyed.
    if (plugin != nullptr)
        plugin->releaseResources();
    plugin.reset();
}

std::unique_ptr<juce::AudioPluginInstance> HostInstanceTest::create() const
{
    auto instance = loadPlugin(sandbox.bundle(), kSampleRate, options.blockSize);
    // Only a loaded instance is prepared; null passes straight through.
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

bool HostInstanceTest::hasLoaded(juce::AudioPluginInstance& instance, const juce::String& name) const
{
    // Before the load ends, the state's path is different or empty, so this stays false.
    return pathOf(rawState(instance)) == instrumentPath(name);
}

bool HostInstanceTest::waitForInstrument(juce::AudioPluginInstance& instance, const juce::String& name) const
{
    return renderUntil(instance, [&] { return hasLoaded(instance, name); });
}

bool HostInstanceTest::waitForInstrumentOnMessages(juce::AudioPluginInstance& instance, const juce::String& name) const
{
    return runMessagesUntil([&] { return hasLoaded(instance, name); }, kWaitMs);
}

juce::AudioBuffer<float> HostInstanceTest::renderFirstSoundingNote(juce::AudioPluginInstance& instance, int offset) const
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(kWaitMs);
    while (juce::Time::getMillisecondCounter() < end) {
        juce::MidiBuffer midi;
        // The same note-on is sent in every block, since blocks before the load ends come out
        // silent.
        midi.addEvent(juce::MidiMessage::noteOn(1, kMiddleC, juce::uint8(127)), offset);
        auto block = renderBuffer(instance, midi);
        // Only channel 0 decides whether the note sounded.
        if (block.getMagnitude(0, 0, options.blockSize) > 0.0f)
            return block;
        juce::Thread::sleep(kNoteRetryMs);
    }
    // After kWaitMs an empty buffer with no channels is returned.
    return {};
}

} // namespace kovwin::host
