#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <string>

namespace kovwin::host {

// How long a test waits for a load, a window or a view's answer before it
// fails: long enough for a busy machine and an instrumented build.
inline constexpr int kLoadWaitMs = 20000;

// A private copy of the built bundle in a temporary folder, with an empty
// instrument folder beside it and HOME pointed at the same folder, so that
// the plug-in's default instrument folder and settings file belong to the
// test alone.
class BundleSandbox {
public:
    BundleSandbox();
    ~BundleSandbox();

    juce::File root() const { return folder; }
    juce::File bundle() const;
    juce::File moduleFile() const;
    juce::File instrumentFolder() const;

private:
    juce::File folder;
    juce::String previousHome;
};

// The path a host hands to JUCE's VST3 hosting for a bundle: the bundle
// itself, except on Windows, where JUCE opens the module inside it.
juce::String hostPathOf(const juce::File& bundle);

// Loads the sandbox's bundle through JUCE's VST3 hosting, as a DAW does.
std::unique_ptr<juce::AudioPluginInstance> loadPlugin(const juce::File& bundle, double sampleRate = 44100.0,
                                                      int blockSize = 512);

// Runs the instrument writer's command-line tool with arguments that write
// destination; false when the tool is not part of this build or failed.
bool runInstrumentWriter(const juce::StringArray& arguments, const juce::File& destination);

// Writes the demo instrument with the instrument writer's command-line tool,
// with the tool's further options (a player layout: "--default-layout", or
// "--layout" and a file); false when the tool is not part of this build.
bool writeDemoInstrument(const juce::File& destination, const juce::StringArray& options = {});

// The component's state as the wrapper saves it, out of the host's record:
// the plug-in's own bytes, then the wrapper's private tail.
juce::MemoryBlock componentState(juce::AudioPluginInstance& plugin);
// The host's record for a component state, as setStateInformation takes it.
juce::MemoryBlock hostRecordOf(const juce::MemoryBlock& component);
// The plug-in's own state bytes: the host's record without the wrapper's
// private tail (its zero pad, its data, their size and its magic).
juce::MemoryBlock rawState(juce::AudioPluginInstance& plugin);

// The instrument path at the head of the plug-in's state bytes.
std::string pathOf(const juce::MemoryBlock& raw);

// One block of silence in, on 32 channels: every output channel.
juce::AudioBuffer<float> renderBuffer(juce::AudioPluginInstance& instance, juce::MidiBuffer& midi, int blockSize);
// The same, told short: whether every sample came out finite, and the
// largest magnitude of the first output pair.
struct RenderedBlock {
    bool finite = true;
    float peak = 0.0f;
};
RenderedBlock renderBlock(juce::AudioPluginInstance& instance, juce::MidiBuffer& midi, int blockSize);
// Renders silence block by block until done() holds; false after timeoutMs.
bool renderUntil(juce::AudioPluginInstance& instance, const std::function<bool()>& done, int blockSize,
                 int timeoutMs);

} // namespace kovwin::host
