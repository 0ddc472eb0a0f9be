// The editor as a DAW shows it: the plug-in's view put on the desktop while
// another thread plays notes through the plug-in, the host's message loop
// running the view's timers and messages, the window closed while host notes
// are being mirrored to its keyboard and opened again, with program changes
// whose completion reaches the open editor; and host automation on the audio
// thread while the open view and the loads hold the plug-in's user model.
// Needs a display.
#include "DisplayRequirement.h"
#include "HostDesktop.h"
#include "HostInstanceTest.h"

#include "engine/settings/MInstrumentSettings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

namespace {

using kovwin::host::DemoInstrument;
using kovwin::host::kLoadWaitMs;

constexpr int kBlock = 256;
constexpr int kOpenCycles = 20;
// In every run of this many cycles one program change ends with the editor
// open, and one is still loading when the window closes.
constexpr int kProgramChangeEvery = 5;
// Long enough for the view's meter timer and mirrored notes to run a few
// times, and for the host to hear of the view window's last resize: JUCE
// 7.0.5's X11 embedding posts a call that holds the host's window for each
// resize of the view's window it hears of, and a window deleted before that
// call runs is read after it is gone. So a window is never closed right
// after it was resized.
constexpr int kOpenMs = 150;
constexpr int kClosedMs = 20;
// Far longer than a block takes, even on a busy machine.
constexpr int kStallMs = 5000;

// The built-in player layout's size, and a second layout of another size, so
// that the host's window shows which layout the open view has built.
constexpr int kDefaultLayoutWidth = 593;
constexpr int kDefaultLayoutHeight = 242;
constexpr int kSmallLayoutWidth = 420;
constexpr int kSmallLayoutHeight = 180;
juce::String smallLayout()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<player width=\"" + juce::String(kSmallLayoutWidth)
           + "\" height=\"" + juce::String(kSmallLayoutHeight) + "\">"
           + "<keyboard x=\"10\" y=\"110\" width=\"400\" height=\"60\" 4=\"36,95\"/>"
           + "<knob x=\"20\" y=\"20\" width=\"40\" height=\"40\" 2=\"101\"/>"
           + "<meter x=\"80\" y=\"20\" width=\"4\" height=\"40\" 2=\"33\"/>"
           + "<meter x=\"88\" y=\"20\" width=\"4\" height=\"40\" 2=\"34\"/></player>";
}

// The host's audio thread: block after block with notes starting and ending
// in every block, so that the open editor is always mirroring some.
// beforeBlock(block) runs on it before each block (host automation).
class AudioThread {
public:
    explicit AudioThread(juce::AudioPluginInstance& instance, std::function<void(int)> beforeBlock = {})
        : plugin(instance)
        , automation(std::move(beforeBlock))
    {
        thread = std::thread([this] { run(); });
    }
    ~AudioThread() { stop(); }

    void stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }
    int blocks() const { return renderedBlocks.load(); }
    int nonFiniteBlocks() const { return badBlocks.load(); }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer(32, kBlock);
        for (int block = 0; running.load(); ++block) {
            juce::MidiBuffer midi;
            for (int n = 0; n < 4; ++n) {
                const int note = 36 + (block * 4 + n) % 60;
                midi.addEvent(juce::MidiMessage::noteOn(1, note, juce::uint8(100)), n * 16);
                midi.addEvent(juce::MidiMessage::noteOff(1, note), kBlock / 2 + n * 16);
            }
            midi.addEvent(juce::MidiMessage::controllerEvent(1, 1, block % 128), kBlock - 1);
            if (automation)
                automation(block);
            buffer.clear();
            plugin.processBlock(buffer, midi);
            bool finite = true;
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int i = 0; i < kBlock; ++i)
                    finite = finite && std::isfinite(buffer.getSample(ch, i));
            if (!finite)
                ++badBlocks;
            ++renderedBlocks;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    juce::AudioPluginInstance& plugin;
    const std::function<void(int)> automation;
    std::atomic<bool> running { true };
    std::atomic<int> renderedBlocks { 0 };
    std::atomic<int> badBlocks { 0 };
    std::thread thread;
};

// A transport that is playing: a VST3 host's controller then leaves
// parameter values to the audio thread alone, as in a DAW's playback.
class PlayingTransport : public juce::AudioPlayHead {
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo position;
        position.setIsPlaying(true);
        position.setTimeInSamples(0);
        position.setBpm(120.0);
        return position;
    }
};

class HostedEditor : public kovwin::host::HostInstanceTest {
protected:
    HostedEditor()
        : HostInstanceTest({ { DemoInstrument::withBuiltInLayout("Panel A.tak"),
                               DemoInstrument::withLayout("Panel B.tak", smallLayout()) },
                             kBlock })
    {
    }

    void SetUp() override
    {
        KOVWIN_SKIP_WITHOUT_DISPLAY();
        HostInstanceTest::SetUp();
    }

    // The host's window for the plug-in's view, on the desktop as a DAW
    // shows it; the view attaches when the window becomes visible.
    std::unique_ptr<juce::AudioProcessorEditor> openEditor()
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor(plugin->createEditorIfNeeded());
        if (editor == nullptr)
            return nullptr;
        editor->setTopLeftPosition(40, 40);
        editor->addToDesktop(juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible(true);
        return editor;
    }

    static bool hasSize(const juce::Component& window, int width, int height)
    {
        return window.getWidth() == width && window.getHeight() == height;
    }
};

TEST_F(HostedEditor, OpensAndClosesRepeatedlyWhileNotesPlay)
{
    AudioThread audio(*plugin);
    ASSERT_TRUE(waitForInstrumentOnMessages(*plugin, "Panel A.tak"));

    bool onDefaultLayout = true;
    // The view reports its panel's size, built from the instrument's layout.
    const auto showsLayout = [&](const juce::Component& window, int timeoutMs) {
        const int width = onDefaultLayout ? kDefaultLayoutWidth : kSmallLayoutWidth;
        const int height = onDefaultLayout ? kDefaultLayoutHeight : kSmallLayoutHeight;
        const bool shown = kovwin::host::runMessagesUntil([&] { return hasSize(window, width, height); }, timeoutMs);
        EXPECT_TRUE(shown) << window.getWidth() << " x " << window.getHeight() << " instead of " << width << " x "
                           << height;
        return shown;
    };
    const auto changeProgram = [&] {
        onDefaultLayout = !onDefaultLayout;
        plugin->setCurrentProgram(onDefaultLayout ? 0 : 1);
    };

    for (int cycle = 0; cycle < kOpenCycles; ++cycle) {
        SCOPED_TRACE(cycle);
        auto editor = openEditor();
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(editor->isOnDesktop());
        // Opened right after a load began (the cycle before closed the
        // window at once), the view may show the overlay until the load ends.
        showsLayout(*editor, kLoadWaitMs);
        kovwin::host::runMessages(kOpenMs);

        const int phase = cycle % kProgramChangeEvery;
        if (phase == kProgramChangeEvery - 1) {
            // The load ends on the plug-in's message thread, which is now the
            // host's: only the host's loop lets the view take the new layout.
            changeProgram();
            showsLayout(*editor, kLoadWaitMs);
            kovwin::host::runMessages(kOpenMs);
        } else if (phase == 1) {
            // The window goes while the load runs; the load still ends.
            changeProgram();
        }

        // Closed while the audio thread mirrors notes to the view's keyboard.
        const int blocksBeforeClose = audio.blocks();
        editor.reset();
        kovwin::host::runMessages(kClosedMs);
        EXPECT_TRUE(kovwin::host::runMessagesUntil([&] { return audio.blocks() > blocksBeforeClose; }, kStallMs))
            << "the audio thread stalled";
    }

    audio.stop();
    EXPECT_EQ(audio.nonFiniteBlocks(), 0);
    EXPECT_GT(audio.blocks(), kOpenCycles);
    EXPECT_TRUE(waitForInstrumentOnMessages(*plugin, onDefaultLayout ? "Panel A.tak" : "Panel B.tak"));
}

// JUCE's VST3 host sends a hosted parameter's value with the next block,
// and the plug-in's wrapper applies it on the audio thread before the
// processor's block, also while a load suspends processing. There the
// plug-in writes without waiting for its user model, which the open view
// copies and every load's end holds (the checking builds end the process on
// any blocking lock of the plug-in's taken on that thread), and loses
// nothing: the last automated values reach the saved state.
TEST_F(HostedEditor, AutomationOnTheAudioThreadNeverWaitsForTheViewOrALoad)
{
    struct Automated {
        int index;
        std::size_t offset; // in the saved settings block; 0: a group field, not checked
        float minimum, maximum;
    };
    const Automated automated[] = {
        { 0, offsetof(MInstrumentSettings, volume), -60.0f, 6.0f },          // Gain
        { 1, offsetof(MInstrumentSettings, pan), -1.0f, 1.0f },              // Pan
        { 12, offsetof(MInstrumentSettings, delayFeedback), 0.0f, 1.0f },    // Delay Feedback
        { 22, offsetof(MInstrumentSettings, reverbMix), 0.0f, 1.0f },        // Reverb Mix
        { 25, 0, 0.0f, 0.0f },                                               // Group 1 Tune
    };
    constexpr float kLastValue = 0.3f;
    constexpr int kProgramChanges = 8;
    constexpr int kProgramChangeMs = 300;

    ASSERT_TRUE(waitForInstrumentOnMessages(*plugin, "Panel A.tak"));
    PlayingTransport transport;
    plugin->setPlayHead(&transport);
    auto editor = openEditor();
    ASSERT_NE(editor, nullptr);

    std::atomic<bool> sendLast { false };
    std::atomic<bool> lastSent { false };
    const auto& parameters = plugin->getParameters();
    AudioThread audio(*plugin, [&](int block) {
        if (lastSent.load())
            return;
        const bool last = sendLast.load();
        for (std::size_t k = 0; k < std::size(automated); ++k) {
            const float value = last ? kLastValue : static_cast<float>((block * 7 + static_cast<int>(k) * 13) % 100) / 100.0f;
            parameters[automated[k].index]->setValue(value);
        }
        lastSent = last;
    });

    bool onDefaultLayout = true;
    for (int change = 0; change < kProgramChanges; ++change) {
        const int blocksBefore = audio.blocks();
        onDefaultLayout = !onDefaultLayout;
        plugin->setCurrentProgram(onDefaultLayout ? 0 : 1);
        kovwin::host::runMessages(kProgramChangeMs);
        EXPECT_TRUE(kovwin::host::runMessagesUntil([&] { return audio.blocks() > blocksBefore; }, kStallMs))
            << "the audio thread stalled";
    }
    sendLast = true;
    ASSERT_TRUE(kovwin::host::runMessagesUntil([&] { return lastSent.load(); }, kStallMs));
    const char* lastProgram = onDefaultLayout ? "Panel A.tak" : "Panel B.tak";
    ASSERT_TRUE(waitForInstrumentOnMessages(*plugin, lastProgram));
    audio.stop();
    plugin->setPlayHead(nullptr);
    editor.reset();
    kovwin::host::runMessages(kClosedMs);
    EXPECT_EQ(audio.nonFiniteBlocks(), 0);

    const auto saved = kovwin::host::rawState(*plugin);
    const std::size_t settings = kovwin::host::pathOf(saved).size() + 1;
    ASSERT_GE(saved.getSize(), settings + sizeof(MInstrumentSettings));
    for (const auto& parameter : automated) {
        if (parameter.offset == 0)
            continue;
        float field = 0.0f;
        std::memcpy(&field, static_cast<const char*>(saved.getData()) + settings + parameter.offset, sizeof field);
        EXPECT_NEAR(field, parameter.minimum + (parameter.maximum - parameter.minimum) * kLastValue, 1e-5f)
            << parameters[parameter.index]->getName(100);
    }
}

} // namespace
