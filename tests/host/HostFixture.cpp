/*
 * Gives host tests a private copy of the built VST3 bundle, loads it through JUCE's VST3 hosting,
 * runs the instrument writer tool and takes saved state apart. A BundleSandbox comes first: it
 * copies the bundle, makes the instrument folder and points HOME at its root until it is
 * destroyed. loadPlugin takes the sandbox's bundle. componentState, rawState and pathOf peel the
 * host's XML record down to the plug-in's own bytes and the path at their head, and hostRecordOf
 * wraps component bytes back up. renderBuffer, renderBlock and renderUntil push silent blocks
 * through processBlock.
 */
#include "HostFixture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>

// The spawned writer gets this environment, so it sees the HOME that the sandbox set.
extern char** environ;
#endif

namespace kovwin::host {

namespace {
// Paths given as macros; runInstrumentWriter returns false at once when the writer's path is
// empty.
const char* const kBuiltModule = KOVWIN_VST3_MODULE;
const char* const kWriterTool = KOVWIN_WRITE_INSTRUMENT;
// rawState looks for this text in the last bytes of the component state.
constexpr const char* kJucePrivateMagic = "JUCEPrivateData";
}

// A fresh Uuid in the folder name keeps sandboxes in one temporary directory apart.
BundleSandbox::BundleSandbox()
    : folder(juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("kovwin-host-" + juce::Uuid().toString()))
{
    const char* home = std::getenv("HOME");
    // An unset HOME and an empty one are both kept as empty, and the destructor then leaves HOME
    // as it is.
    previousHome = home != nullptr ? juce::String(home) : juce::String();
    root().createDirectory();
    // The built module lives in <bundle>/Contents/<architecture>/.
    const juce::File builtBundle = juce::File(kBuiltModule).getParentDirectory().getParentDirectory().getParentDirectory();
    // The copy is always named KovWin.vst3 under root, whatever the built bundle is called.
    builtBundle.copyDirectoryTo(bundle());
    instrumentFolder().createDirectory();
    // HOME changes only after the copy; the third argument 1 overwrites any existing value.
    setenv("HOME", root().getFullPathName().toRawUTF8(), 1);
}

BundleSandbox::~BundleSandbox()
{
    if (previousHome.isNotEmpty())
        setenv("HOME", previousHome.toRawUTF8(), 1);
    // Removes the bundle, the instruments and anything the plug-in wrote under HOME.
    root().deleteRecursively();
}

juce::File BundleSandbox::bundle() const
{
    return root().getChildFile("KovWin.vst3");
}

juce::File BundleSandbox::moduleFile() const
{
#ifdef _WIN32
    // moduleFile is the binary itself, which RawVst3Host opens directly, unlike loadPlugin, which
    // takes the bundle.
    return bundle().getChildFile("Contents").getChildFile("x86_64-win").getChildFile("KovWin.vst3");
#else
    return bundle().getChildFile("Contents").getChildFile("x86_64-linux").getChildFile("KovWin.so");
#endif
}

juce::File BundleSandbox::instrumentFolder() const
{
    return root().getChildFile("KovWin.instruments");
}

juce::String hostPathOf(const juce::File& bundle)
{
#ifdef _WIN32
    // The module takes the bundle's own name, so KovWin.vst3 becomes
    // Contents/x86_64-win/KovWin.vst3.
    return bundle.getChildFile("Contents").getChildFile("x86_64-win").getChildFile(bundle.getFileName()).getFullPathName();
#else
    return bundle.getFullPathName();
#endif
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin(const juce::File& bundle, double sampleRate, int blockSize)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile(types, hostPathOf(bundle));
    // No type found means null; the creation error text is discarded, so a failure shows only as
    // null.
    if (types.isEmpty())
        return nullptr;
    juce::String error;
    // Only the first type the bundle describes is instantiated.
    return format.createInstanceFromDescription(*types[0], sampleRate, blockSize, error);
}

bool runInstrumentWriter(const juce::StringArray& arguments, const juce::File& destination)
{
    if (juce::String(kWriterTool).isEmpty())
        return false;
    juce::StringArray command { kWriterTool };
    command.addArray(arguments);
#if defined(_WIN32)
    juce::ChildProcess writer;
    if (!writer.start(command))
        return false;
    writer.waitForProcessToFinish(60000);
    // Success needs both exit code 0 and the destination file.
    return writer.getExitCode() == 0 && destination.existsAsFile();
#else
    // posix_spawn runs nothing of ours between fork and exec. A plain fork
    // (JUCE's ChildProcess) in a process whose other threads may hold the
    // allocator's lock (the sanitizers' allocator is one) can leave a child
    // that spins for ever before it reaches exec.
    std::vector<std::string> texts;
    // texts owns the strings, and argv points into them, so texts must outlive the posix_spawn
    // call; argv ends with nullptr.
    for (const auto& argument : command)
        texts.push_back(argument.toStdString());
    std::vector<char*> argv;
    for (auto& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    // posix_spawn does not search PATH, so argv[0] must be a usable path to the tool.
    if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    // A wait interrupted by a signal is retried; any other waitpid error counts as failure.
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && destination.existsAsFile();
#endif
}

bool writeDemoInstrument(const juce::File& destination, const juce::StringArray& options)
{
    // For example "--demo", ".../KovWin.instruments/1 Plain.tak", then "--default-layout".
    juce::StringArray arguments { "--demo", destination.getFullPathName() };
    arguments.addArray(options);
    return runInstrumentWriter(arguments, destination);
}

juce::MemoryBlock componentState(juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock wrapped;
    plugin.getStateInformation(wrapped);
    // The host's record is XML in JUCE's binary wrapping; an unreadable record or one with no
    // IComponent child gives an empty block.
    auto xml = juce::AudioProcessor::getXmlFromBinary(wrapped.getData(), static_cast<int>(wrapped.getSize()));
    juce::MemoryBlock component;
    if (xml != nullptr && xml->getChildByName("IComponent") != nullptr)
        component.fromBase64Encoding(xml->getChildByName("IComponent")->getAllSubText());
    return component;
}

juce::MemoryBlock hostRecordOf(const juce::MemoryBlock& component)
{
    juce::XmlElement record("VST3PluginState");
    // Only the IComponent child is written, which is all componentState reads back.
    record.createNewChildElement("IComponent")->addTextElement(component.toBase64Encoding());
    juce::MemoryBlock wrapped;
    juce::AudioProcessor::copyXmlToBinary(record, wrapped);
    return wrapped;
}

juce::MemoryBlock rawState(juce::AudioPluginInstance& plugin)
{
    const juce::MemoryBlock raw = componentState(plugin);
    const std::size_t magic = std::strlen(kJucePrivateMagic);
    // The tail ends with pad, data, an 8-byte size and the magic; a state too short for that, or
    // without the magic at its end, is returned whole.
    if (raw.getSize() < magic + 16
        || std::memcmp(static_cast<const char*>(raw.getData()) + raw.getSize() - magic, kJucePrivateMagic, magic) != 0)
        return raw;
    std::uint64_t privateBytes = 0;
    // The size is read in host byte order. Example: 100 own bytes, 8 pad, 20 data, 8 size and 15
    // magic make 151; 151 - 15 - 16 - 20 leaves 100.
    std::memcpy(&privateBytes, static_cast<const char*>(raw.getData()) + raw.getSize() - magic - 8, 8);
    return juce::MemoryBlock(raw.getData(), raw.getSize() - magic - 16 - privateBytes);
}

std::string pathOf(const juce::MemoryBlock& raw)
{
    const auto* bytes = static_cast<const char*>(raw.getData());
    const auto* nul = static_cast<const char*>(std::memchr(bytes, 0, raw.getSize()));
    // The path ends at the first NUL byte; a state with none gives an empty string, so hasLoaded
    // stays false.
    return nul == nullptr ? std::string() : std::string(bytes, static_cast<std::size_t>(nul - bytes));
}

juce::AudioBuffer<float> renderBuffer(juce::AudioPluginInstance& instance, juce::MidiBuffer& midi, int blockSize)
{
    // 32 channels cover every output bus; clearing them makes the input silence.
    juce::AudioBuffer<float> buffer(32, blockSize);
    buffer.clear();
    instance.processBlock(buffer, midi);
    return buffer;
}

RenderedBlock renderBlock(juce::AudioPluginInstance& instance, juce::MidiBuffer& midi, int blockSize)
{
    const juce::AudioBuffer<float> buffer = renderBuffer(instance, midi, blockSize);
    RenderedBlock block;
    // Finiteness is checked on all 32 channels, but peak uses only channels 0 and 1.
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < blockSize; ++i)
            block.finite = block.finite && std::isfinite(buffer.getSample(ch, i));
    block.peak = std::max(buffer.getMagnitude(0, 0, blockSize), buffer.getMagnitude(1, 0, blockSize));
    return block;
}

bool renderUntil(juce::AudioPluginInstance& instance, const std::function<bool()>& done, int blockSize,
                 int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMs);
    // done() is checked before the deadline, so a condition already true returns true without
    // rendering.
    while (!done()) {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        // A fresh empty MidiBuffer for each block, so no event is sent twice.
        juce::MidiBuffer midi;
        renderBlock(instance, midi, blockSize);
        // Where the plug-in's messages run on the host's own thread (Windows),
        // they run only while the host dispatches them, as a DAW's loop does.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    }
    return true;
}

} // namespace kovwin::host
