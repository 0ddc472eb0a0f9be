// The saved plug-in state: its layout, restores over the right instrument,
// saves during loads, failed restores that must not lose the project, and
// hostile blobs from the host.
#include "PluginFixture.h"

#include "MessagePump.h"
#include "plugin/CKovState.h"
#include "support/ParameterLookup.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <random>

namespace {

using kovwin::test::AttachedSpy;
using kovwin::test::parameterWithId;
using kovwin::test::PluginTest;
using kovwin::test::pumpMessagesUntil;

// A NaN expected volume marks a hostile case in which the volume must stay at the loaded value;
// the check tests it with std::isnan, because NaN never compares equal. The "NaN fields" case also
// writes this value into a blob.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Returns a fresh blob from getStateInformation. Tests compare two saves with MemoryBlock
// equality, which compares them byte for byte.
juce::MemoryBlock save(CKov& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation(state);
    return state;
}

// Reads a T at a byte offset through memcpy, because the variable-length path before the block
// leaves every field at an arbitrary alignment. For example, an int32 at offset 596 of a 600-byte
// block reads bytes 596 to 599 and fits.
template <typename T>
T at(const juce::MemoryBlock& block, std::size_t offset)
{
    T value {};
    EXPECT_LE(offset + sizeof value, block.getSize());
    // An offset that would run past the end fails the test above and is then skipped here, so the
    // value-initialised T is returned instead of bytes read out of bounds.
    if (offset + sizeof value <= block.getSize())
        std::memcpy(&value, static_cast<const char*>(block.getData()) + offset, sizeof value);
    return value;
}

template <typename T>
void put(juce::MemoryBlock& block, std::size_t offset, T value)
{
    // Has no bounds check. Every caller patches an offset inside a full state produced by save,
    // such as l + 600 + 580 + 88 in a two-group blob of l + 1760 bytes.
    std::memcpy(static_cast<char*>(block.getData()) + offset, &value, sizeof value);
}

// What the editor or a host parameter writes: the user model.
void setVolume(CKov& processor, float volume)
{
    // Group index -1 addresses the instrument-level field rather than a group record. The value
    // travels as the float's bit pattern.
    processor.getUserModel().write(control::instrumentReal(offsetof(MInstrumentSettings, volume)), -1,
                                control::bitsOf(volume));
}

void setTune(CKov& processor, int group, float tune)
{
    // The group index is zero-based: setTune(processor, 1, 5.0f) lands in the second record, 580
    // bytes after the first.
    processor.getUserModel().write(control::groupReal(offsetof(MGroupSettings, tune)), group, control::bitsOf(tune));
}

juce::MemoryBlock bytes(const std::string& text)
{
    // Copies the string's bytes without a terminator, so std::string(1, '\0') gives a blob of
    // exactly one byte.
    return juce::MemoryBlock(text.data(), text.size());
}

// The two instruments have 2 and 3 groups, so a state from one carries a different record count
// from the other.
class CKovStateTest : public PluginTest {
protected:
    CKovStateTest()
    {
        // The false here contrasts with the true of the "missing" instruments in later tests,
        // whose loads stop and wait on a held folder chooser.
        two = writeInstrument("Lib/two.tak", "Two", "Author", false, 2);
        other = writeInstrument("Lib/other.tak", "Other", "Author", false, 3);
    }

    // A failed ASSERT inside this void helper only returns from the helper, so the calling test
    // keeps running after it.
    void load(CKov& processor, const juce::File& file)
    {
        processor.loadInstrument(-1, file.getFullPathName());
        ASSERT_TRUE(waitForLoad(processor));
        // The path check matters because later offsets are computed from this file's path length
        // plus its NUL.
        ASSERT_EQ(processor.getLoadedInstrumentPath(), file.getFullPathName());
    }

    // Restores and waits until the loader has done what the state asks.
    static void restore(CKov& processor, const juce::MemoryBlock& state)
    {
        // A state for the instrument that is already loaded, or a blob too broken to use, may
        // start no load at all. The wait is therefore on an empty loader queue, not on a finished
        // load.
        processor.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
        ASSERT_TRUE(pumpMessagesUntil([&] { return !processor.hasLoaderJobs(); }, 10000));
        // Pumps messages once more so that results posted by the finished jobs reach the engine
        // and the parameters before the test reads them.
        kovwin::test::pumpPendingMessages();
    }

    juce::File two;
    juce::File other;
};

TEST_F(CKovStateTest, WithNoInstrumentTheStateIsANulAndDefaultsAndRestoringItDoesNothing)
{
    CKov processor;
    const auto state = save(processor);
    const auto groups = modelOf(processor).groups.size();
    // A lone NUL stands for the empty path, followed by the 600-byte block and one 580-byte record
    // per group the model holds. With g groups the blob is 601 + 580g bytes.
    ASSERT_EQ(state.getSize(), 1u + 600u + 580u * groups);
    EXPECT_EQ(at<char>(state, 0), '\0');
    // The group count sits at block offset 592, which is byte 593 of the blob after the single
    // NUL.
    EXPECT_EQ(at<std::int32_t>(state, 1 + 592), static_cast<std::int32_t>(groups));
    processor.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    EXPECT_FALSE(processor.isLoadingInstrument());
    // The restore started no load, and a second save gives back the same bytes.
    EXPECT_EQ(save(processor), state);
}

TEST_F(CKovStateTest, SaveLaysOutPathSettingsGroupCountCurrentGroupAndRecords)
{
    CKov processor;
    load(processor, two);
    // Saved with no audio processing at all: the model holds the changes.
    setVolume(processor, -7.0f);
    setTune(processor, 1, 5.0f);
    processor.getUserModel().selectGroup(1);

    const auto state = save(processor);
    const std::string path = two.getFullPathName().toStdString();
    // l counts the path's bytes plus its NUL, so the block starts at l. With two groups the blob
    // is l + 600 + 1160 bytes.
    const std::size_t l = path.size() + 1;
    ASSERT_EQ(state.getSize(), l + 600 + 2 * 580);
    EXPECT_EQ(std::string(static_cast<const char*>(state.getData())), path);
    // Volume is at block offset 48, the group count at 592, and the current group (set by
    // selectGroup(1)) at 596.
    EXPECT_EQ(at<float>(state, l + 48), -7.0f);
    EXPECT_EQ(at<std::int32_t>(state, l + 592), 2);
    EXPECT_EQ(at<std::int32_t>(state, l + 596), 1);
    // Record k starts at l + 600 + 580k, and tune sits 92 bytes into it, so group 1's tune is at l
    // + 1272.
    EXPECT_EQ(at<float>(state, l + 600 + 580 + 92), 5.0f);
    EXPECT_EQ(at<std::int32_t>(state, l + 600 + 88), 0); // the selection leaves group 1 the only active one
    EXPECT_EQ(at<std::int32_t>(state, l + 600 + 580 + 88), 1);
}

TEST_F(CKovStateTest, StateForTheLoadedInstrumentIsLaidOverItWithoutAReload)
{
    CKov processor;
    load(processor, two);
    auto state = save(processor);
    const std::size_t l = two.getFullPathName().toStdString().size() + 1;
    put(state, l + 48, -13.0f);                   // volume: restored
    put(state, l + 24, 7);                        // polyphony: the instrument's
    put(state, l + 600 + 88, 0);                  // group 1 inactive,
    put(state, l + 600 + 580 + 88, 1);            // group 2 active
    put(state, l + 596, 1);
    // Polyphony is read before the restore, so the check below shows that the 7 patched in at
    // offset 24 was not taken.
    const int polyphony = CKovTestPeer::engine(processor).settings().polyphony;

    AttachedSpy attached(processor);
    restore(processor, state);
    // The spy records no overlay delays, which this test takes as showing that the instrument was
    // not loaded again.
    EXPECT_EQ(attached.spy.overlayDelays.size(), 0u) << "reloaded";
    const auto& engine = CKovTestPeer::engine(processor);
    EXPECT_EQ(engine.settings().volume, -13.0f);
    EXPECT_EQ(engine.settings().polyphony, polyphony);
    // Only the second group is active, following the patched flags at offset 88, and the current
    // index follows the 1 patched in at 596.
    EXPECT_EQ(engine.activeGroupList(), std::vector<MGroup*> { engine.groupAt(1) });
    EXPECT_EQ(engine.currentGroupIndex(), 1);
}

TEST_F(CKovStateTest, RestoreNamingAMissingFileIsSavedUnchangedUntilAnotherInstrumentLoads)
{
    CKov processor;
    load(processor, two);
    auto state = save(processor);
    // The path lies under Elsewhere and no file is written there, so the restore's load of it
    // fails.
    const juce::String gone = home().getChildFile("Elsewhere/gone.tak").getFullPathName();
    juce::MemoryBlock project;
    // The extra byte copies the terminator, keeping the same layout as a saved path.
    project.append(gone.toRawUTF8(), gone.getNumBytesAsUTF8() + 1);
    const std::size_t l = two.getFullPathName().toStdString().size() + 1;
    project.append(static_cast<const char*>(state.getData()) + l, state.getSize() - l);

    processor.setStateInformation(project.getData(), static_cast<int>(project.getSize()));
    ASSERT_TRUE(waitForLoad(processor));
    EXPECT_FALSE(processor.didLastLoadSucceed());
    // Two saves in a row both return the project, so saving does not use it up.
    EXPECT_EQ(save(processor), project);
    EXPECT_EQ(save(processor), project);

    // Choosing another instrument ends the keeping of the project: the next save names that
    // instrument.
    load(processor, other);
    const auto now = save(processor);
    EXPECT_EQ(std::string(static_cast<const char*>(now.getData())), other.getFullPathName().toStdString());
}

TEST_F(CKovStateTest, SaveDuringALoadAnswersWithTheLastCompleteInstrument)
{
    // The true flag and the held chooser keep this load waiting, with four groups half built.
    const juce::File missing = writeInstrument("Lib/missing.tak", "Missing", "Author", true, 4);
    CKov processor;
    kovwin::test::HeldFolderChooser held;
    processor.setFolderChooser(held.chooser());
    load(processor, two);
    setVolume(processor, -9.0f);
    const auto before = save(processor);

    AttachedSpy attached(processor);
    processor.loadInstrument(-1, missing.getFullPathName());
    // The load now waits for this thread with its groups half built.
    ASSERT_TRUE(pumpMessagesUntil([&] { return held.isHoldingALoad(); }, 5000));
    // A save taken while the load is held returns the last complete state, including its -9 volume
    // and two groups.
    EXPECT_EQ(save(processor), before);
    held.release();
    ASSERT_TRUE(waitForLoad(processor));
    // After the release the new state names the missing instrument and holds its four group
    // records.
    EXPECT_EQ(at<std::int32_t>(save(processor), missing.getFullPathName().toStdString().size() + 1 + 592), 4);
}

TEST_F(CKovStateTest, StateArrivingWhileItsInstrumentLoadsIsLaidOverItAfterTheLoad)
{
    const juce::File missing = writeInstrument("Lib/missing.tak", "Missing", "Author", true, 2);
    CKov processor;
    kovwin::test::HeldFolderChooser held;
    processor.setFolderChooser(held.chooser());
    load(processor, two);
    auto state = save(processor);
    const std::size_t oldL = two.getFullPathName().toStdString().size() + 1;
    juce::MemoryBlock project;
    project.append(missing.getFullPathName().toRawUTF8(), missing.getFullPathName().getNumBytesAsUTF8() + 1);
    project.append(static_cast<const char*>(state.getData()) + oldL, state.getSize() - oldL);
    const std::size_t l = missing.getFullPathName().toStdString().size() + 1;
    // The patched -21 volume lets the test tell when the state has been laid over the load.
    put(project, l + 48, -21.0f);

    AttachedSpy attached(processor);
    processor.loadInstrument(-1, missing.getFullPathName());
    ASSERT_TRUE(pumpMessagesUntil([&] { return held.isHoldingALoad(); }, 5000));
    // The state names the very instrument whose load is still held.
    processor.setStateInformation(project.getData(), static_cast<int>(project.getSize()));
    // Until it is applied the project is what a save returns.
    EXPECT_EQ(save(processor), project);
    held.release();
    ASSERT_TRUE(waitForLoad(processor));
    // The test polls the engine because the state is laid over after the load completes, which can
    // be a later message than the one that ends the load.
    ASSERT_TRUE(pumpMessagesUntil([&] { return CKovTestPeer::engine(processor).settings().volume == -21.0f; }, 5000));
    EXPECT_EQ(processor.getLoadedInstrumentPath(), missing.getFullPathName());
}

// A restore shows at once, before any load: in the parameters and in a save.
// A state naming another instrument, restored while that instrument's
// first load still waits, wins: after the loads its settings and group
// records are the engine's and the parameters'.
TEST_F(CKovStateTest, ARestoreIsVisibleAtOnceAndWinsOverALoadInProgress)
{
    const juce::File missing = writeInstrument("Lib/missing.tak", "Missing", "Author", true, 2);
    CKov processor;
    load(processor, other);
    setVolume(processor, -12.0f);
    setTune(processor, 2, 3.0f);
    const auto project = save(processor);
    setVolume(processor, 0.0f);
    renderBlock(processor);

    kovwin::test::HeldFolderChooser held;
    processor.setFolderChooser(held.chooser());
    processor.loadInstrument(-1, missing.getFullPathName());
    ASSERT_TRUE(pumpMessagesUntil([&] { return held.isHoldingALoad(); }, 5000));
    processor.setStateInformation(project.getData(), static_cast<int>(project.getSize()));
    // Volume spans -60 to 6 dB, so -12 dB reads as 48/66. Tune spans -12 to 12, so 3 reads as
    // 15/24.
    EXPECT_NEAR(parameterWithId(processor, "2").getValue(), 48.0f / 66.0f, 1e-6f);
    EXPECT_NEAR(parameterWithId(processor, "2 107").getValue(), 15.0f / 24.0f, 1e-6f);
    EXPECT_EQ(save(processor), project);
    held.release();
    ASSERT_TRUE(waitForLoad(processor));

    // The state's instrument wins over the held load of the missing one.
    EXPECT_EQ(processor.getLoadedInstrumentPath(), other.getFullPathName());
    EXPECT_EQ(CKovTestPeer::engine(processor).settings().volume, -12.0f);
    ASSERT_EQ(CKovTestPeer::engine(processor).groupCount(), 3);
    EXPECT_EQ(CKovTestPeer::engine(processor).groupAt(2)->settings.tune, 3.0f);
    EXPECT_NEAR(parameterWithId(processor, "2").getValue(), 48.0f / 66.0f, 1e-6f);
    EXPECT_NEAR(parameterWithId(processor, "2 107").getValue(), 15.0f / 24.0f, 1e-6f);
    EXPECT_EQ(at<float>(save(processor), other.getFullPathName().toStdString().size() + 1 + 48), -12.0f);
}

// A save holds what the user set, never what a controller moves for a
// while: here the volume controller turns the engine's volume down.
TEST_F(CKovStateTest, ASaveHoldsTheUsersValuesNotAMomentaryModulation)
{
    CKov processor;
    load(processor, two);
    processor.prepareToPlay(44100.0, 64);
    parameterWithId(processor, "2").setValueNotifyingHost(0.5f); // -27 dB
    juce::AudioBuffer<float> buffer(processor.getTotalNumOutputChannels(), 64);
    juce::MidiBuffer midi;
    // Controller 7 with value 0 on channel 1 drives the engine's volume to its floor for this
    // block.
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 7, 0), 0);
    processAsHost(processor, buffer, midi);
    ASSERT_EQ(CKovTestPeer::engine(processor).settings().volume, -60.0f);
    const std::size_t l = two.getFullPathName().toStdString().size() + 1;
    // Normalised 0.5 is -60 + 33 = -27 dB, the user's value, not the engine's momentary -60.
    EXPECT_EQ(at<float>(save(processor), l + 48), -27.0f);
}

struct HostileCase {
    const char* what;
    // make receives the valid blob and the path's byte count including the NUL, so it can cut or
    // patch at block offsets.
    std::function<juce::MemoryBlock(const juce::MemoryBlock& valid, std::size_t pathBytes)> make;
    float expectedVolume; // NaN: the loaded value
    bool groupsRestored;
};

TEST_F(CKovStateTest, HostileBlobsRestoreOnlyWhatTheyReallyHold)
{
    using Block = juce::MemoryBlock;
    // Keeps the path and the first blockBytes bytes after it. By these cases, 591 bytes restore
    // nothing, while 592 bytes restore the settings but no groups.
    const auto cut = [](const Block& valid, std::size_t l, std::size_t blockBytes) {
        return Block(valid.getData(), l + blockBytes);
    };
    const HostileCase cases[] = {
        { "empty", [](const Block&, std::size_t) { return Block(); }, kNaN, false },
        { "NUL only", [](const Block&, std::size_t) { return bytes(std::string(1, '\0')); }, kNaN, false },
        { "no NUL", [](const Block& v, std::size_t l) { return Block(v.getData(), l - 1); }, kNaN, false },
        { "591", [&](const Block& v, std::size_t l) { return cut(v, l, 591); }, kNaN, false },
        { "592", [&](const Block& v, std::size_t l) { return cut(v, l, 592); }, -20.0f, false },
        { "599", [&](const Block& v, std::size_t l) { return cut(v, l, 599); }, -20.0f, false },
        { "one record short", [&](const Block& v, std::size_t l) { return cut(v, l, 600 + 580); }, -20.0f, false },
        { "huge N", [](const Block& v, std::size_t l) { Block b(v); put(b, l + 592, std::numeric_limits<std::int32_t>::max()); return b; }, -20.0f, false },
        { "N that overflows 32 bits", [](const Block& v, std::size_t l) { Block b(v); put(b, l + 592, 7405116); return b; }, -20.0f, false },
        { "negative N", [](const Block& v, std::size_t l) { Block b(v); put(b, l + 592, -2); return b; }, -20.0f, false },
        { "NaN fields", [](const Block& v, std::size_t l) { Block b(v); put(b, l + 48, kNaN); put(b, l + 600 + 92, kNaN); return b; }, kNaN, true },
        { "whole", [](const Block& v, std::size_t) { return v; }, -20.0f, true },
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CKov processor;
        load(processor, two);
        // The loaded values are recorded, the valid state is saved with -20 and 4, and then the
        // loaded values are written back and a block is rendered. After that, any change seen
        // after the restore comes from the blob.
        const float loadedVolume = CKovTestPeer::engine(processor).settings().volume;
        const float loadedTune = CKovTestPeer::engine(processor).groupAt(0)->settings.tune;
        // The valid state: volume -20, group 1's tune 4.
        setVolume(processor, -20.0f);
        setTune(processor, 0, 4.0f);
        const auto valid = save(processor);
        setVolume(processor, loadedVolume);
        setTune(processor, 0, loadedTune);
        renderBlock(processor);
        const std::size_t l = two.getFullPathName().toStdString().size() + 1;

        const auto blob = c.make(valid, l);
        restore(processor, blob);
        const float volume = CKovTestPeer::engine(processor).settings().volume;
        EXPECT_EQ(volume, std::isnan(c.expectedVolume) ? loadedVolume : c.expectedVolume);
        EXPECT_EQ(CKovTestPeer::engine(processor).groupCount(), 2);
        EXPECT_EQ(CKovTestPeer::engine(processor).groupAt(0)->settings.tune,
                  c.groupsRestored && std::string(c.what) != "NaN fields" ? 4.0f : loadedTune);
        EXPECT_EQ(processor.getLoadedInstrumentPath(), two.getFullPathName());
    }

    // A mebibyte of noise: whatever path it makes cannot be loaded; nothing breaks.
    std::mt19937 random(13);
    // 1 << 20 is 1,048,576 bytes. Each byte keeps the low eight bits of one 32-bit draw.
    juce::MemoryBlock noise(1 << 20);
    for (std::size_t i = 0; i < noise.getSize(); ++i)
        noise[i] = static_cast<char>(random());
    CKov processor;
    load(processor, two);
    const float volume = CKovTestPeer::engine(processor).settings().volume;
    restore(processor, noise);
    EXPECT_EQ(CKovTestPeer::engine(processor).settings().volume, volume);
    EXPECT_EQ(processor.getLoadedInstrumentPath(), two.getFullPathName());
}

// The same state under another instrument path.
juce::MemoryBlock renamed(const juce::MemoryBlock& state, const juce::String& path)
{
    // strlen finds the old path's end, which requires the blob to hold a NUL. Only the path is
    // replaced; the block and records are copied unchanged.
    const std::size_t oldL = std::strlen(static_cast<const char*>(state.getData())) + 1;
    juce::MemoryBlock project;
    project.append(path.toRawUTF8(), path.getNumBytesAsUTF8() + 1);
    project.append(static_cast<const char*>(state.getData()) + oldL, state.getSize() - oldL);
    return project;
}

std::string pathOf(const juce::MemoryBlock& state)
{
    // Reads only up to the first NUL, which is the path a save names.
    return std::string(static_cast<const char*>(state.getData()));
}

struct KeptStateCase {
    const char* what;
    // The project arrives while the first instrument's load still waits.
    bool restoredDuringFirstLoad;
    // The volume is set while the reload waits, before it settles.
    bool editedDuringReload;
    // What follows the reload; returns the path a save names then, or
    // nothing when the save must be the project's bytes.
    std::function<juce::String(CKov&)> then;
};

// A project whose instrument is missing, restored into a processor that
// plays another one; the editor then reloads that one. The reload chooses
// nothing: saves return the project until the user changes the model or
// chooses an instrument.
TEST_F(CKovStateTest, AfterTheEditorsReloadARestoredStateIsSavedUntilTheUserChanges)
{
    // The true flag makes the first load stop at the held chooser, so a project can arrive during
    // it.
    const juce::File first = writeInstrument("Lib/first.tak", "First", "Author", true, 2);
    const juce::String gone = home().getChildFile("Elsewhere/gone.tak").getFullPathName();
    const juce::String firstPath = first.getFullPathName();
    // Returns the chosen path, which is the name the following save must carry.
    const auto loadAndWait = [](CKov& processor, const juce::File& file) {
        processor.loadInstrument(-1, file.getFullPathName());
        EXPECT_TRUE(waitForLoad(processor));
        return file.getFullPathName();
    };
    const KeptStateCase cases[] = {
        { "nothing more", false, false, [](CKov&) { return juce::String(); } },
        { "restored during the first load", true, false, [](CKov&) { return juce::String(); } },
        { "a knob moved after the reload", false, false, [&](CKov& p) { setVolume(p, -3.0f); return firstPath; } },
        { "a knob moved during the reload", false, true, [&](CKov&) { return firstPath; } },
        { "the playing instrument chosen", false, false, [&](CKov& p) { return loadAndWait(p, first); } },
        { "another instrument chosen", false, false, [&](CKov& p) { return loadAndWait(p, other); } },
        { "the folder scanned again", false, false, [&](CKov& p) {
              // Scanning the library folder loads the library's first file, and that file's path
              // is what the save must name.
              p.scanInstrumentFolder(folder("Lib").getFullPathName());
              EXPECT_TRUE(waitForLoad(p));
              return p.instrumentLibrary()->file(0).getFullPathName();
          } },
        { "another state restored", false, false, [&](CKov& p) {
              const juce::String elsewhere = home().getChildFile("Elsewhere/also-gone.tak").getFullPathName();
              const auto second = renamed(save(p), elsewhere);
              // A second restore replaces the kept project: the next save is that state, under its
              // own missing path.
              restore(p, second);
              EXPECT_EQ(save(p), second);
              return elsewhere;
          } },
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CKov processor;
        AttachedSpy attached(processor);
        kovwin::test::HeldFolderChooser firstLoad;
        processor.setFolderChooser(firstLoad.chooser());
        processor.loadInstrument(-1, firstPath);
        ASSERT_TRUE(pumpMessagesUntil([&] { return firstLoad.isHoldingALoad(); }, 5000));
        juce::MemoryBlock project;
        if (c.restoredDuringFirstLoad) {
            // The project copies a save taken while the first load is held, renamed to the missing
            // path.
            project = renamed(save(processor), gone);
            processor.setStateInformation(project.getData(), static_cast<int>(project.getSize()));
            firstLoad.release();
            ASSERT_TRUE(waitForLoad(processor));
        } else {
            firstLoad.release();
            ASSERT_TRUE(waitForLoad(processor));
            project = renamed(save(processor), gone);
            processor.setStateInformation(project.getData(), static_cast<int>(project.getSize()));
            ASSERT_TRUE(waitForLoad(processor));
        }
        // The project's load fails, yet the processor keeps playing the first instrument.
        ASSERT_FALSE(processor.didLastLoadSucceed());
        ASSERT_EQ(processor.getLoadedInstrumentPath(), firstPath);

        kovwin::test::HeldFolderChooser reload;
        processor.setFolderChooser(reload.chooser());
        // The reload is held so that the "during the reload" case can edit the model before the
        // reload settles.
        processor.reloadLastGoodInstrument();
        ASSERT_TRUE(pumpMessagesUntil([&] { return reload.isHoldingALoad(); }, 5000));
        if (c.editedDuringReload)
            setVolume(processor, -3.0f);
        reload.release();
        ASSERT_TRUE(waitForLoad(processor));
        ASSERT_TRUE(processor.didLastLoadSucceed());
        const auto model = modelOf(processor);
        ASSERT_NE(model.path, nullptr);
        // The model naming the first path shows that the reload has settled before the case's
        // follow-up runs.
        ASSERT_EQ(*model.path, firstPath.toStdString()) << "the reload settled";

        const juce::String named = c.then(processor);
        if (named.isEmpty())
            EXPECT_EQ(save(processor), project);
        else
            EXPECT_EQ(pathOf(save(processor)), named.toStdString());
    }
}

} // namespace

namespace {

// After the two-byte "/a", each two-byte character occupies bytes 2k and 2k + 1. Taking 4095 bytes
// would keep the lead byte at offset 4094 without its partner, so the cut falls back to 4094
// bytes.
TEST(CKovStateRecord, APathBeyond4095BytesIsCutAtACharacterBoundary)
{
    // Two-byte characters after an even start: byte 4095 would split one.
    juce::String path = "/a";
    while (path.getNumBytesAsUTF8() < 5000)
        path << juce::String::fromUTF8("\xc3\xa9");
    juce::MemoryBlock state;
    // Writes default settings, no group records and a current group of -1, so only the path and
    // the 600-byte block remain.
    CKovState::write(state, path, MInstrumentSettings::defaults(), {}, -1);
    const auto parts = CKovState::split(state.getData(), static_cast<int>(state.getSize()));
    const auto pathBytes = parts.path.getNumBytesAsUTF8();
    EXPECT_EQ(pathBytes, 4094u);
    EXPECT_TRUE(path.startsWith(parts.path));
    // With no records, exactly 600 bytes follow the path.
    EXPECT_EQ(parts.block.getSize(), 600u);
    EXPECT_EQ(state.getSize(), pathBytes + 1 + 600);
}

} // namespace
