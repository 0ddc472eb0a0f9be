// The processor's own bypass and the wrapper's "JUCEPrivateData" tail of a
// saved state, through a VST3 host. The tail keeps the bypass as JUCE keeps
// its own, and a restore brings it to the edit controller. A forged tail must
// make the wrapper read nothing outside the state and restore nothing from
// it, and the processor's own state must stay what it was. Under
// AddressSanitizer (a -DKOVWIN_SANITIZE=ON build of bundle and host) any read
// outside the host's buffer is reported.
#include "HostInstanceTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

using kovwin::host::componentState;
using kovwin::host::hostRecordOf;
using kovwin::host::pathOf;
using kovwin::host::rawState;

constexpr int kBlock = 256;
constexpr std::size_t kVolumeOffset = 48;
constexpr const char* kTailIdentifier = "JUCEPrivateData";
// The zero word before the section, its size field and the identifier.
constexpr std::uint64_t kTailOverhead = 8 + 8 + 15;

// The processor's bytes followed by a tail of the wrapper's layout whose size
// field says `sizeField` and whose section holds `section`.
juce::MemoryBlock withTail(const juce::MemoryBlock& body, std::uint64_t sizeField,
                           const juce::MemoryBlock& section = {})
{
    juce::MemoryBlock state(body);
    const std::uint64_t zero = 0;
    state.append(&zero, sizeof zero);
    state.append(section.getData(), section.getSize());
    state.append(&sizeField, sizeof sizeField);
    state.append(kTailIdentifier, std::strlen(kTailIdentifier));
    return state;
}

juce::MemoryBlock withSection(const juce::MemoryBlock& body, const juce::MemoryBlock& section)
{
    return withTail(body, section.getSize(), section);
}

// The section as JUCE's wrapper writes it for the bypass it adds to a
// processor that has none, written by JUCE's own tree writer.
juce::MemoryBlock juceBypassSection(bool bypassed)
{
    juce::ValueTree privateData(kTailIdentifier);
    privateData.setProperty("Bypass", bypassed, nullptr);
    juce::MemoryOutputStream out;
    privateData.writeToStream(out);
    return out.getMemoryBlock();
}

// One block with a note starting at its head (none for -1); false when any
// sample is not finite. peak, when given, takes the largest magnitude.
bool renderFinite(juce::AudioPluginInstance& plugin, int note, float* peak = nullptr)
{
    juce::MidiBuffer midi;
    if (note >= 0)
        midi.addEvent(juce::MidiMessage::noteOn(1, note, juce::uint8(100)), 0);
    const auto buffer = kovwin::host::renderBuffer(plugin, midi, kBlock);
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < kBlock; ++i) {
            const float sample = buffer.getSample(ch, i);
            if (!std::isfinite(sample))
                return false;
            if (peak != nullptr)
                *peak = std::max(*peak, std::abs(sample));
        }
    return true;
}

class BypassAndStateTail : public kovwin::host::HostInstanceTest {
protected:
    BypassAndStateTail()
        : HostInstanceTest({ { "Demo.tak" }, kBlock })
    {
    }

    void SetUp() override
    {
        HostInstanceTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(renderUntil([&] { return hasLoaded(*plugin, "Demo.tak"); }));
    }

    bool renderUntil(const std::function<bool()>& done)
    {
        const auto end = juce::Time::getMillisecondCounter() + kWaitMs;
        while (!done()) {
            if (juce::Time::getMillisecondCounter() > end || !renderFinite(*plugin, -1))
                return false;
            juce::Thread::sleep(5);
        }
        return true;
    }

    void restore(const juce::MemoryBlock& component)
    {
        const auto record = hostRecordOf(component);
        plugin->setStateInformation(record.getData(), static_cast<int>(record.getSize()));
    }

    // The hosted bypass parameter, set as a host sets it: the host hands the
    // change to the processor with the next block, which this renders.
    bool setBypass(bool on)
    {
        auto* bypass = plugin->getBypassParameter();
        if (bypass == nullptr)
            return false;
        bypass->setValueNotifyingHost(on ? 1.0f : 0.0f);
        return renderFinite(*plugin, -1);
    }

    // The host's value of the bypass: after a restore, the edit controller's.
    float bypassValue() const { return plugin->getBypassParameter()->getValue(); }
};

TEST_F(BypassAndStateTail, TheBypassSilencesTheOutputUntilItIsOff)
{
    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE(bypass, nullptr);
    EXPECT_EQ(bypass->getName(100), "Bypass");
    const auto peakOf = [&](int note) {
        float peak = 0.0f;
        for (int i = 0; i < 8; ++i)
            EXPECT_TRUE(renderFinite(*plugin, i == 0 ? note : -1, &peak));
        return peak;
    };
    // The state names the instrument a moment before the loader lets the
    // audio run again: the first note is the one that sounds.
    ASSERT_GT(renderFirstSoundingNote(*plugin, 0).getMagnitude(0, kBlock), 0.0f);
    bypass->setValueNotifyingHost(1.0f);
    peakOf(-1);
    EXPECT_EQ(peakOf(64), 0.0f);
    bypass->setValueNotifyingHost(0.0f);
    peakOf(-1);
    EXPECT_GT(peakOf(67), 0.0f);
}

TEST_F(BypassAndStateTail, TheWrapperSavesTheProcessorsBypassAsJuceSavesItsOwn)
{
    for (const bool bypassed : { true, false }) {
        SCOPED_TRACE(bypassed);
        ASSERT_TRUE(setBypass(bypassed));
        EXPECT_EQ(componentState(*plugin), withSection(rawState(*plugin), juceBypassSection(bypassed)));
    }
}

// A host restoring a project (and the VST3 validator's bypass persistence
// test): the component takes the state, then the edit controller copies the
// processor's values, and JUCE's host reads the controller's back. The
// controller's bypass must be the one saved, not the one before the restore.
TEST_F(BypassAndStateTail, TheControllersBypassIsTheSavedOneAfterARestore)
{
    for (const bool saved : { true, false }) {
        SCOPED_TRACE(saved);
        ASSERT_TRUE(setBypass(saved));
        juce::MemoryBlock state;
        plugin->getStateInformation(state);
        const auto component = componentState(*plugin);

        ASSERT_TRUE(setBypass(!saved));
        plugin->setStateInformation(state.getData(), static_cast<int>(state.getSize()));

        EXPECT_EQ(bypassValue(), saved ? 1.0f : 0.0f);
        // The processor took it too: it saves what was restored.
        EXPECT_EQ(componentState(*plugin), component);
    }
}

// States saved before the wrapper kept the processor's bypass have an empty
// section; a section that fits but is no tree JUCE writes is read by no one.
// Either way the bypass stays as it is and the processor's state restores.
TEST_F(BypassAndStateTail, ASectionWithoutABypassLeavesTheBypassAsItIs)
{
    ASSERT_TRUE(setBypass(true));
    const auto before = rawState(*plugin);
    auto louder = before;
    const float volume = -3.0f;
    std::memcpy(static_cast<char*>(louder.getData()) + pathOf(before).size() + 1 + kVolumeOffset, &volume,
                sizeof volume);
    // JUCE's bytes with a property count that would have JUCE's reader look
    // for two billion properties.
    auto forgedCount = juceBypassSection(true);
    const std::uint8_t hugeCount[] = { 0x04, 0xFF, 0xFF, 0xFF, 0x7F };
    forgedCount.removeSection(std::strlen(kTailIdentifier) + 1, 2);
    forgedCount.insert(hugeCount, sizeof hugeCount, std::strlen(kTailIdentifier) + 1);
    const struct {
        const char* what;
        juce::MemoryBlock state;
    } cases[] = {
        { "an older state's empty section", withTail(louder, 0) },
        { "zeros", withSection(louder, juce::MemoryBlock(24, true)) },
        { "a forged property count", withSection(louder, forgedCount) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        restore(c.state);
        EXPECT_EQ(bypassValue(), 1.0f);
        EXPECT_EQ(rawState(*plugin), louder);
        restore(withTail(before, 0));
        ASSERT_EQ(rawState(*plugin), before);
    }
}

TEST_F(BypassAndStateTail, ASectionThatDoesNotFitRestoresNothingAndTheProcessorKeepsItsState)
{
    const auto before = rawState(*plugin);
    const std::size_t l = pathOf(before).size() + 1;
    // A state that would be visible once restored: another volume.
    auto louder = before;
    const float volume = -3.0f;
    std::memcpy(static_cast<char*>(louder.getData()) + l + kVolumeOffset, &volume, sizeof volume);

    // The largest size field that fits: the whole state but its tail.
    const auto fits = static_cast<std::uint64_t>(louder.getSize());
    const struct {
        const char* what;
        std::uint64_t sizeField;
    } forged[] = {
        { "one byte too large", fits + 1 },
        { "4 KiB too large", fits + 4096 },
        { "negative", std::numeric_limits<std::uint64_t>::max() },
        { "negative 4 KiB", std::uint64_t(0) - 4096 },
        { "wraps past the address space", std::uint64_t(1) << 63 },
        { "wraps to a size 4 KiB past the data", std::uint64_t(0) - 4096 - kTailOverhead },
    };
    for (const auto& c : forged) {
        SCOPED_TRACE(c.what);
        restore(withTail(louder, c.sizeField));
        for (int i = 0; i < 20; ++i)
            ASSERT_TRUE(renderFinite(*plugin, 60 + i));
        EXPECT_EQ(rawState(*plugin), before);
    }

    // The same state with its true tail restores.
    restore(withTail(louder, 0));
    ASSERT_TRUE(renderUntil([&] { return rawState(*plugin) == louder; }));

    // An identifier whose last byte starts a UTF-8 sequence is no identifier:
    // the whole data goes to the processor, and nothing reads past it.
    auto unterminated = withTail(louder, 0);
    static_cast<char*>(unterminated.getData())[unterminated.getSize() - 1] = static_cast<char>(0xF0);
    restore(unterminated);
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(renderFinite(*plugin, 60 + i));
}

} // namespace
