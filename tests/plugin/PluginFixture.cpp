/*
 * Implements the plugin test fixture: the constructor points HOME at a fresh folder in the
 * temporary directory, and the destructor puts HOME back and deletes that folder. The instrument
 * writers build one looped tone into a single zone, either embedded or named as a missing WAV
 * file, copy its group, let a caller adjust the spec and write it under that home.
 * storeInstrumentFolder and storedValue open their own PropertiesFile, so they meet the processor
 * only through the file on disk. processAsHost and the SpyEditor record methods take the same
 * locks a host and editor would.
 */
#include "PluginFixture.h"

#include "MessagePump.h"
#include "tools/instrument-writer/InstrumentWriter.h"

#include <cstdlib>

namespace kovwin::test {

namespace {
// 4410 frames is 0.1 s at 44100 Hz; the loop takes 4410 / 4 = 1102 frames.
constexpr std::int64_t kToneFrames = 4410;
}

PluginTest::PluginTest()
{
    const char* home = std::getenv("HOME");
    // An unset HOME is kept as an empty string.
    previousHome = home != nullptr ? juce::String(home) : juce::String();
    // A Uuid in the name gives each test its own folder, so no test reads another's settings file.
    homeFolder = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("kovwin-home-" + juce::Uuid().toString());
    homeFolder.createDirectory();
    setenv("HOME", homeFolder.getFullPathName().toRawUTF8(), 1);
}

PluginTest::~PluginTest()
{
    // HOME is put back only when one was recorded.
    if (previousHome.isNotEmpty())
        setenv("HOME", previousHome.toRawUTF8(), 1);
    // With followSymlinks false, linked folders are removed as links and their targets are left
    // alone.
    homeFolder.deleteRecursively(false);
}

juce::File PluginTest::folder(const juce::String& relative) const
{
    const juce::File f = homeFolder.getChildFile(relative);
    // An existing folder is kept.
    f.createDirectory();
    return f;
}

juce::File PluginTest::writeInstrument(const juce::String& relativePath, const juce::String& name,
                                       const juce::String& author, bool missingSample, int groups) const
{
    return writeInstrumentFile(relativePath, name, author, missingSample, groups, {});
}

juce::File PluginTest::writeInstrument(const juce::String& relativePath, const juce::String& name,
                                       const std::function<void(kovwin::writer::InstrumentSpec&)>& adjust) const
{
    // This overload always writes "Author", an embedded sample and one group.
    return writeInstrumentFile(relativePath, name, "Author", false, 1, adjust);
}

juce::File PluginTest::writeInstrumentFile(const juce::String& relativePath, const juce::String& name,
                                           const juce::String& author, bool missingSample, int groups,
                                           const std::function<void(kovwin::writer::InstrumentSpec&)>& adjust) const
{
    using namespace kovwin::writer;
    const juce::File file = homeFolder.getChildFile(relativePath);
    file.getParentDirectory().createDirectory();

    InstrumentSpec spec;
    // Only a present sample is embedded; a missing one is merely named by path.
    spec.embedded = !missingSample;
    spec.name = name.toStdString();
    spec.author = author.toStdString();
    GroupSpec group;
    group.settings = defaultGroupSettings(true);
    ToneSpec toneSpec;
    toneSpec.frames = kToneFrames;
    toneSpec.loopFrames = kToneFrames / 4;
    // The zone's loop bounds are taken from the generated tone, so they always fall inside its
    // frames.
    const Tone tone = makeTone(toneSpec);
    ZoneSpec zone;
    zone.settings.rootKey = 69;
    zone.settings.loopMode = codeOf(LoopMode::loop);
    zone.settings.loopStart = static_cast<std::uint64_t>(tone.loopStart);
    zone.settings.loopEnd = static_cast<std::uint64_t>(tone.loopEnd);
    if (missingSample) {
        // The nowhere folder is never created, so a load cannot find the sample and must ask for
        // it.
        zone.samplePath = homeFolder.getChildFile("nowhere/missing-tone.wav").getFullPathName().toStdString();
    } else {
        zone.samplePath = "tone.raw";
        // The embedded data is keyed by the same path the zone names.
        spec.samples[zone.samplePath] = tone.data;
    }
    group.zones.push_back(zone);
    for (int i = 0; i < groups; ++i) {
        spec.groups.push_back(group);
        // Set after the first push, so only the first copy keeps the default setting and every
        // later copy is inactive.
        group.settings.active = 0;
    }
    // Runs after the groups are built, so the adjustment can change or replace them.
    if (adjust)
        adjust(spec);
    // A failed write is recorded, but the file is still returned.
    EXPECT_TRUE(kovwin::writer::writeInstrument(file.getFullPathName().toStdString(), spec)) << file.getFullPathName();
    return file;
}

void PluginTest::storeInstrumentFolder(const juce::String& searchPath) const
{
    juce::PropertiesFile settings(CKov::settingsOptions());
    settings.setValue(CKov::kInstrumentFolderKey, searchPath);
    // Saving to disk here lets a processor built later read the value.
    EXPECT_TRUE(settings.saveIfNeeded());
}

juce::String PluginTest::storedValue(const juce::String& key) const
{
    juce::PropertiesFile settings(CKov::settingsOptions());
    return settings.getValue(key);
}

bool PluginTest::waitForLoad(CKov& processor, int timeoutMs)
{
    // The parameters follow a load through a posted call: delivered too.
    const bool ended = pumpMessagesUntil(
        [&] { return !processor.isLoadingInstrument() && !processor.hasLoaderJobs(); }, timeoutMs);
    // The parameters follow a load through a posted call, so one more pump delivers it after the
    // wait ends.
    pumpPendingMessages();
    return ended;
}

void PluginTest::renderBlock(CKov& processor)
{
    constexpr int kBlock = 64;
    juce::AudioBuffer<float> buffer(processor.getTotalNumOutputChannels(), kBlock);
    juce::MidiBuffer midi;
    processAsHost(processor, buffer, midi);
}

UserModel::View PluginTest::modelOf(CKov& processor)
{
    UserModel::View model;
    processor.getUserModel().read(model);
    return model;
}

void PluginTest::processAsHost(CKov& processor, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // Held across both the suspension check and processBlock, so the processor cannot be suspended
    // between them.
    const juce::ScopedLock lock(processor.getCallbackLock());
    if (processor.isSuspended()) {
        buffer.clear();
        midi.clear();
        return;
    }
    processor.processBlock(buffer, midi);
}

void SpyEditor::reflectHostMidi(const juce::MidiMessage& message)
{
    // The audio thread calls this while the test reads, so both sides take the mutex.
    std::lock_guard<std::mutex> lock(reflectedMutex);
    reflected.push_back(message);
}

void SpyEditor::showAlert(const juce::String& title, const juce::String& message)
{
    alerts.add(title + ": " + message);
}

std::vector<juce::MidiMessage> SpyEditor::reflectedMessages() const
{
    std::lock_guard<std::mutex> lock(reflectedMutex);
    // A copy is returned under the lock, so the caller may read it after the lock is released.
    return reflected;
}

} // namespace kovwin::test
