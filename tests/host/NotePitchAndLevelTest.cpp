// A host's note through the loaded module: the pitch and level it sounds at.
// Both builds of the module (and the Windows one under Wine) must agree.
#include "HostInstanceTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kSampleRate = kovwin::host::HostInstanceTest::kSampleRate;
constexpr int kBlock = 512;
constexpr int kNote = 60;
// Middle C at A = 440 Hz.
const double kNoteHz = 440.0 * std::pow(2.0, (kNote - 69) / 12.0);
// The RMS level of the first half second of that note on bus one (left) at
// velocity 127 with the instrument's default settings, as the Linux build plays it.
constexpr double kExpectedRmsDb = -15.75;

// The strength of one frequency in a Hann-windowed signal (Goertzel).
double strengthAt(const std::vector<float>& signal, double hz)
{
    const double w = 2.0 * M_PI * hz / kSampleRate;
    const double coefficient = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0;
    const double n = static_cast<double>(signal.size());
    for (std::size_t i = 0; i < signal.size(); ++i) {
        const double window = 0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / (n - 1.0));
        const double s0 = signal[i] * window + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return std::sqrt(s1 * s1 + s2 * s2 - coefficient * s1 * s2);
}

// The strongest frequency within a semitone of the note, in 0.25 Hz steps.
double strongestNear(const std::vector<float>& signal, double hz)
{
    double best = hz, bestStrength = -1.0;
    for (double f = hz * std::pow(2.0, -1.0 / 12.0); f <= hz * std::pow(2.0, 1.0 / 12.0); f += 0.25) {
        const double strength = strengthAt(signal, f);
        if (strength > bestStrength) {
            bestStrength = strength;
            best = f;
        }
    }
    return best;
}

class HostNote : public kovwin::host::HostInstanceTest {
protected:
    HostNote()
        : HostInstanceTest({ { "Demo.tak" }, kBlock })
    {
    }

    juce::AudioBuffer<float> render(juce::MidiBuffer& midi) const { return renderBuffer(*plugin, midi); }

    // Probes with a note until the instrument, loaded in the background,
    // sounds; then lets the probe's release die away.
    bool waitUntilLoaded() const
    {
        const bool sounded = renderFirstSoundingNote(*plugin, 0).getNumChannels() > 0;
        juce::MidiBuffer off;
        off.addEvent(juce::MidiMessage::allNotesOff(1), 0);
        render(off);
        for (int i = 0; i < static_cast<int>(kSampleRate) / kBlock; ++i) {
            juce::MidiBuffer none;
            render(none);
        }
        return sounded;
    }
};

TEST_F(HostNote, MiddleCSoundsAtItsPitchAndTheDemoLevel)
{
    ASSERT_TRUE(waitUntilLoaded()) << "no note sounded";
    // Half a second of the left output of bus one from the note-on.
    std::vector<float> left;
    juce::MidiBuffer note;
    note.addEvent(juce::MidiMessage::noteOn(1, kNote, juce::uint8(127)), 0);
    for (int rendered = 0; rendered < static_cast<int>(kSampleRate) / 2; rendered += kBlock) {
        const auto block = render(note);
        note.clear();
        left.insert(left.end(), block.getReadPointer(0), block.getReadPointer(0) + kBlock);
    }

    const double cents = 1200.0 * std::log2(strongestNear(left, kNoteHz) / kNoteHz);
    EXPECT_LT(std::abs(cents), 3.0) << "off by " << cents << " cents";

    double sum = 0.0;
    for (float s : left)
        sum += static_cast<double>(s) * s;
    const double rmsDb = 10.0 * std::log10(sum / static_cast<double>(left.size()));
    EXPECT_NEAR(rmsDb, kExpectedRmsDb, 0.2);
}

} // namespace
