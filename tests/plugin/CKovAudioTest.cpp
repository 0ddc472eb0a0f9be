// The audio entry: host MIDI into the engine and to the editor, the host's
// transport into the engine, and the meter peaks.
#include "PluginFixture.h"

#include <cmath>
#include <limits>
#include <optional>

namespace {

using kovwin::test::AttachedSpy;
using kovwin::test::PluginTest;

// Samples per processed block in every test here.
constexpr int kBlock = 256;

// Play head whose report each test sets before a block: with reports false it gives no position at
// all, and an unset bpm or numerator leaves that field out.
class FakePlayHead : public juce::AudioPlayHead {
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (!reports)
            return {};
        PositionInfo info;
        if (bpm)
            info.setBpm(*bpm);
        if (numerator)
            info.setTimeSignature(TimeSignature { *numerator, 4 });
        return info;
    }
    bool reports = true;
    std::optional<double> bpm;
    std::optional<int> numerator;
};

class CKovAudio : public PluginTest {
protected:
    void process(CKov& processor, juce::MidiBuffer& midi)
    {
        // 32 output channels; the processed buffer is kept in lastBlock so tests can compare it
        // with the meter peaks.
        juce::AudioBuffer<float> buffer(32, kBlock);
        processAsHost(processor, buffer, midi);
        lastBlock = buffer;
    }
    juce::AudioBuffer<float> lastBlock;
};

TEST_F(CKovAudio, OnlyNotesControllersAndBendsAreMirroredToAVisibleEditor)
{
    struct Case {
        const char* name;
        juce::MidiMessage message;
        bool mirrored;
    };
    const juce::uint8 sysex[] = { 0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7 };
    const Case cases[] = {
        { "note on", juce::MidiMessage::noteOn(1, 60, juce::uint8(100)), true },
        { "note off", juce::MidiMessage::noteOff(2, 60), true },
        { "controller", juce::MidiMessage::controllerEvent(1, 7, 90), true },
        { "pitch bend", juce::MidiMessage::pitchWheel(1, 0x2000), true },
        { "poly pressure", juce::MidiMessage::aftertouchChange(1, 60, 50), false },
        { "program", juce::MidiMessage::programChange(1, 3), false },
        { "channel pressure", juce::MidiMessage::channelPressureChange(1, 40), false },
        { "system exclusive", juce::MidiMessage(sysex, sizeof sysex), false },
    };
    CKov processor;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh spy per case, so each case counts only the messages it reflected itself.
        AttachedSpy attached(processor);
        juce::MidiBuffer midi;
        midi.addEvent(c.message, 100);
        process(processor, midi);
        // The processor consumes all incoming MIDI, mirrored or not, leaving the host's buffer
        // empty.
        EXPECT_TRUE(midi.isEmpty()) << c.name;
        const auto reflected = attached.spy.reflectedMessages();
        ASSERT_EQ(reflected.size(), c.mirrored ? 1u : 0u) << c.name;
        if (c.mirrored) {
            // The mirrored copy keeps the sample offset 100 it was added at as its time stamp.
            EXPECT_EQ(reflected[0].getTimeStamp(), 100.0) << c.name;
            EXPECT_EQ(reflected[0].getRawDataSize(), c.message.getRawDataSize()) << c.name;
        }
    }
    // Unmirrored messages still reach the engine: the two-byte program change.
    EXPECT_EQ(CKovTestPeer::engine(processor).programNumber(), 3);
}

TEST_F(CKovAudio, NothingIsMirroredWhileTheEditorIsHiddenOrTheHostRendersOffline)
{
    CKov processor;
    AttachedSpy attached(processor);
    attached.spy.showing = false;
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, juce::uint8(100)), 0);
    process(processor, midi);
    // The second block has the editor showing but is rendered offline, so it too must mirror
    // nothing.
    attached.spy.showing = true;
    processor.setNonRealtime(true);
    midi.addEvent(juce::MidiMessage::noteOn(1, 61, juce::uint8(100)), 0);
    process(processor, midi);
    EXPECT_TRUE(attached.spy.reflectedMessages().empty());
}

TEST_F(CKovAudio, HostTransportReachesTheEngineAndNonsenseKeepsTheLastValues)
{
    struct Step {
        const char* name;
        bool reports;
        std::optional<double> bpm;
        std::optional<int> numerator;
        float expectedTempo;
        int expectedBeats;
    };
    // Each step runs one block. Invalid values (infinite, NaN or negative tempo, zero numerator)
    // and a missing report keep what was last accepted: after the infinite tempo, the tempo stays
    // 90 while its numerator 5 is taken. A report with neither field falls back to 120 and 4.
    const Step steps[] = {
        { "tempo and signature", true, 90.0, 3, 90.0f, 3 },
        { "infinite tempo", true, std::numeric_limits<double>::infinity(), 5, 90.0f, 5 },
        { "not a number", true, std::nan(""), 3, 90.0f, 3 },
        { "negative tempo, zero numerator", true, -10.0, 0, 90.0f, 3 },
        { "nothing reported", false, 150.0, 7, 90.0f, 3 },
        { "no tempo or signature", true, std::nullopt, std::nullopt, 120.0f, 4 },
    };
    CKov processor;
    FakePlayHead playHead;
    processor.setPlayHead(&playHead);
    for (const auto& step : steps) {
        playHead.reports = step.reports;
        playHead.bpm = step.bpm;
        playHead.numerator = step.numerator;
        juce::MidiBuffer midi;
        process(processor, midi);
        EXPECT_EQ(CKovTestPeer::engine(processor).tempo(), step.expectedTempo) << step.name;
        EXPECT_EQ(CKovTestPeer::engine(processor).beatsPerBar(), step.expectedBeats) << step.name;
    }
    // Detaches the play head before it goes out of scope at the end of the test.
    processor.setPlayHead(nullptr);
}

TEST_F(CKovAudio, HostWithOnlyTheFirstBusEnabledStillHearsIt)
{
    const juce::File instrument = writeInstrument("Lib/tone.tak", "Tone");
    CKov processor;
    processor.loadInstrument(-1, instrument.getFullPathName());
    ASSERT_TRUE(waitForLoad(processor));
    // Only two channels, as a host that enables just the first output bus passes.
    juce::AudioBuffer<float> stereo(2, kBlock);
    juce::MidiBuffer midi;
    // Stamped 50 samples past the end of the 256-sample block.
    midi.addEvent(juce::MidiMessage::noteOn(1, 69, juce::uint8(127)), kBlock + 50);
    processAsHost(processor, stereo, midi);
    // An event stamped past the block starts at its last sample.
    EXPECT_EQ(stereo.getMagnitude(0, 0, kBlock - 1), 0.0f);
    // The first call emptied the MIDI buffer, so this block carries only the note started at the
    // first block's last sample, now sounding throughout.
    processAsHost(processor, stereo, midi);
    EXPECT_GT(stereo.getMagnitude(0, 0, kBlock), 0.0f);
    // Channel 2 lies outside the two-channel buffer, so its meter stays at zero.
    EXPECT_EQ(processor.meterPeaks().peak(2), 0.0f);
}

TEST_F(CKovAudio, MeterPeaksFollowEachChannelAndBothSidesAndOnlyRise)
{
    const juce::File instrument = writeInstrument("Lib/tone.tak", "Tone");
    CKov processor;
    processor.prepareToPlay(44100.0, kBlock);
    processor.loadInstrument(-1, instrument.getFullPathName());
    ASSERT_TRUE(waitForLoad(processor));

    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 69, juce::uint8(127)), 0);
    process(processor, midi);
    ASSERT_GT(lastBlock.getMagnitude(0, 0, kBlock), 0.0f);
    for (int ch = 0; ch < 32; ++ch)
        EXPECT_EQ(processor.meterPeaks().peak(ch), lastBlock.getMagnitude(ch, 0, kBlock)) << ch;
    // The two meters past the 32 channels repeat channels 0 and 1.
    EXPECT_EQ(processor.meterPeaks().peak(32), processor.meterPeaks().peak(0));
    EXPECT_EQ(processor.meterPeaks().peak(33), processor.meterPeaks().peak(1));

    // Offline rendering plays but leaves the meters alone; peaks never fall here.
    const float peak = processor.meterPeaks().peak(0);
    processor.setNonRealtime(true);
    // Four offline blocks with the note still sounding; the held peak must not change although the
    // output is nonzero.
    for (int block = 0; block < 4; ++block)
        process(processor, midi);
    EXPECT_GT(lastBlock.getMagnitude(0, 0, kBlock), 0.0f);
    EXPECT_EQ(processor.meterPeaks().peak(0), peak);
    // clear resets the meters, down to the extra ones past the 32 channels.
    processor.meterPeaks().clear();
    EXPECT_EQ(processor.meterPeaks().peak(33), 0.0f);
}

} // namespace
