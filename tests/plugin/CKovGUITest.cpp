// The editor window on a test processor, without a display: what it shows,
// the meters, and host MIDI reflected on the panel.
#include "CKovGUIFixture.h"

#include "MessagePump.h"
#include "data/engine/DefaultPlayerLayout.h"
#include "editor/CKnob.h"
#include "editor/CLookAndFeel.h"
#include "plugin/editor/CKovGUI.h"
#include "support/AllocationCounter.h"
#include "support/UserModelTestPeer.h"
#include "support/MInstrumentTestPeer.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// The processor's engine for the test peer, which takes what the editor
// queued as a render would (no render runs while these tests look).
MInstrument& engineOf(CKov& processor)
{
    return CKovTestPeer::mutableEngine(processor);
}

using kovwin::test::CKovGUITest;
using kovwin::test::pumpPendingMessages;

TEST_F(CKovGUITest, WithoutInstrumentsAsksForAFolder)
{
    storeInstrumentFolder(folder("Empty").getFullPathName());
    CKov processor;
    auto editor = openEditor(processor);
    EXPECT_EQ(editor->getWidth(), 600);
    EXPECT_EQ(editor->getHeight(), 250);
    auto* panel = editor->getNoInstrumentsPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(editor->getPlayerPanel()->isVisible());
    ASSERT_EQ(panel->getNumChildComponents(), 2);
    auto* label = dynamic_cast<juce::Label*>(panel->getChildComponent(0));
    auto* button = dynamic_cast<juce::TextButton*>(panel->getChildComponent(1));
    ASSERT_NE(label, nullptr);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(label->getText(), "Cannot find any instruments.");
    EXPECT_EQ(button->getButtonText(), "Choose folder...");
    EXPECT_EQ(button->getBounds(), juce::Rectangle<int>(225, 110, 150, 30));
}

// The plug-in's look and feel serves the editor; an instance whose window
// never opened has set none (installing it creates JUCE's desktop, which a
// host creating instances should not wait for).
TEST_F(CKovGUITest, OpeningTheEditorInstallsThePluginsLookAndFeel)
{
    const auto installed = [] {
        return dynamic_cast<CLookAndFeel*>(&juce::LookAndFeel::getDefaultLookAndFeel()) != nullptr;
    };
    storeInstrumentFolder(folder("Empty").getFullPathName());
    CKov processor;
    pumpPendingMessages();
    EXPECT_FALSE(installed());
    auto editor = openEditor(processor);
    EXPECT_TRUE(installed());
    editor.reset();
    EXPECT_TRUE(installed()) << "kept while the processor lives";
}

// JUCE's Linux VST3 wrapper creates the editor on the host's UI thread while
// holding the message-manager lock, before that thread becomes the message
// thread: the editor is drawn by the plug-in's look and feel all the same.
TEST_F(CKovGUITest, AnEditorCreatedUnderTheMessageManagerLockHasTheLookAndFeel)
{
    storeInstrumentFolder(folder("Empty").getFullPathName());
    CKov processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::atomic<bool> installedThen { false }, done { false };
    std::thread hostUiThread([&] {
        {
            const juce::MessageManagerLock lock;
            editor.reset(processor.createEditor());
            installedThen = dynamic_cast<CLookAndFeel*>(&juce::LookAndFeel::getDefaultLookAndFeel()) != nullptr;
        }
        done = true;
    });
    EXPECT_TRUE(kovwin::test::pumpMessagesUntil([&] { return done.load(); }, 10000));
    hostUiThread.join();
    EXPECT_TRUE(installedThen);
    editor.reset();
}

TEST_F(CKovGUITest, ShowsTheDefaultPanelAtItsOwnSize)
{
    auto processor = processorWithLayout(std::string(kDefaultPlayerLayout, kDefaultPlayerLayoutLength));
    auto editor = openEditor(*processor);
    EXPECT_EQ(editor->getNoInstrumentsPanel(), nullptr);
    EXPECT_EQ(editor->getWidth(), 593);
    EXPECT_EQ(editor->getHeight(), 242);
    EXPECT_TRUE(editor->getPlayerPanel()->isVisible());
    EXPECT_EQ(editor->getPlayerPanel()->allControls.size(), 12);
    EXPECT_FALSE(editor->getLoadingOverlay().isVisible());
}

// A layout that does not parse keeps the window at its size instead of
// shrinking it to an invisible 0 x 0.
TEST_F(CKovGUITest, BrokenLayoutKeepsTheWindowSize)
{
    auto processor = processorWithLayout(std::string(kDefaultPlayerLayout, kDefaultPlayerLayoutLength));
    const juce::File broken = writeInstrument("Other/broken.tak", "Broken", [](kovwin::writer::InstrumentSpec& spec) {
        spec.layout.clear();
    });
    auto editor = openEditor(*processor);
    juce::StringArray alerts;
    editor->alertHandler = [&alerts](const juce::String& title, const juce::String&) { alerts.add(title); };
    processor->loadInstrument(-1, broken.getFullPathName());
    ASSERT_TRUE(waitForLoad(*processor));
    ASSERT_TRUE(kovwin::test::pumpMessagesUntil([&] { return !alerts.isEmpty(); }, 5000));
    EXPECT_EQ(alerts, juce::StringArray { "Layout XML Format Error" });
    EXPECT_EQ(editor->getWidth(), 593);
    EXPECT_EQ(editor->getHeight(), 242);
    EXPECT_TRUE(editor->getPlayerPanel()->allControls.isEmpty());
}

// A failed load's end reaches the open window through its own listener: the
// overlay goes and an alert names the file that failed; the panel stays.
TEST_F(CKovGUITest, AFailedLoadAlertsWithTheFilesPathAndKeepsThePanel)
{
    auto processor = processorWithLayout("<Player width=\"100\" height=\"100\"><knob 2=\"2\"/></Player>");
    const juce::File broken = home().getChildFile("Other/broken.tak");
    ASSERT_TRUE(broken.getParentDirectory().createDirectory());
    ASSERT_TRUE(broken.replaceWithText("not an instrument file"));
    auto editor = openEditor(*processor);
    juce::StringArray alerts;
    editor->alertHandler = [&alerts](const juce::String& title, const juce::String& message) {
        alerts.add(title + ": " + message);
    };
    processor->loadInstrument(-1, broken.getFullPathName());
    ASSERT_TRUE(waitForLoad(*processor));
    ASSERT_TRUE(kovwin::test::pumpMessagesUntil([&] { return !alerts.isEmpty(); }, 5000));
    EXPECT_TRUE(alerts[0].startsWith(processor->getName() + ": Unable to load this instrument: " + broken.getFullPathName()))
        << alerts[0];
    EXPECT_FALSE(editor->getLoadingOverlay().isVisible());
    EXPECT_EQ(editor->getPlayerPanel()->knobs.size(), 1);
}

// The panel is built from the description its load published, and from
// nothing else: while a second load rebuilds the engine, and even once it has
// published its own description, the open panel keeps what it reads until
// that load's outcome reaches the editor.
TEST_F(CKovGUITest, ThePanelReadsEachLoadsDescriptionOnlyOnceItsOutcomeArrives)
{
    const std::string firstLayout = "<Player width=\"100\" height=\"80\"><Label/></Player>";
    const std::string secondLayout = "<Player width=\"120\" height=\"90\"><Label/><Label/></Player>";
    const std::vector<std::uint8_t> picture { 1, 2, 3, 4 };
    writeInstrument("Lib/first.tak", "First", [&](kovwin::writer::InstrumentSpec& spec) {
        spec.layout = firstLayout;
        spec.image = picture;
        spec.settings.backgroundColour = static_cast<std::int32_t>(0xff336699u);
    });
    const juce::File second = writeInstrument("Other/second.tak", "Second", [&](kovwin::writer::InstrumentSpec& spec) {
        spec.layout = secondLayout;
        // Its sample is missing: the load waits at the folder chooser.
        spec.embedded = false;
        spec.groups[0].zones[0].samplePath = home().getChildFile("nowhere/gone.wav").getFullPathName().toStdString();
    });
    kovwin::test::HeldFolderChooser held;
    const auto owned = processorHoldingMissingSamples(held);
    auto& processor = *owned;
    auto editor = openEditor(processor);
    juce::StringArray alerts;
    editor->alertHandler = [&alerts](const juce::String& title, const juce::String&) { alerts.add(title); };
    auto* panel = editor->getPlayerPanel();
    const auto first = panel->description();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, processor.panelDescription());
    EXPECT_EQ(first->layoutXml, firstLayout);
    EXPECT_EQ(first->picture, picture);
    EXPECT_EQ(first->colour, 0xff336699u);

    processor.loadInstrument(-1, second.getFullPathName());
    ASSERT_TRUE(kovwin::test::pumpMessagesUntil([&] { return held.isHoldingALoad(); }, 5000));
    EXPECT_EQ(processor.panelDescription(), first) << "published before its load ended";
    held.release();
    // Without this thread's messages the loader publishes, and its posted
    // outcome waits for them.
    const auto deadline = juce::Time::getMillisecondCounter() + 5000;
    while (processor.panelDescription() == first && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep(1);
    ASSERT_NE(processor.panelDescription(), first);
    EXPECT_EQ(panel->description(), first);
    EXPECT_EQ(panel->labels.size(), 1);
    EXPECT_EQ(editor->getWidth(), 100);

    ASSERT_TRUE(waitForLoad(processor));
    ASSERT_TRUE(kovwin::test::pumpMessagesUntil([&] { return panel->description() != first; }, 5000));
    EXPECT_EQ(panel->description(), processor.panelDescription());
    EXPECT_EQ(panel->description()->layoutXml, secondLayout);
    EXPECT_TRUE(panel->description()->picture.empty());
    EXPECT_EQ(panel->labels.size(), 2);
    EXPECT_EQ(editor->getWidth(), 120);
    EXPECT_EQ(first->layoutXml, firstLayout) << "a description is never changed";
    EXPECT_TRUE(alerts.isEmpty()) << alerts.joinIntoString(", ");
}

TEST_F(CKovGUITest, OpenedDuringALoadShowsTheOverlayUntilTheLoadEnds)
{
    writeInstrument("Lib/good.tak", "Good");
    const juce::File missing = writeInstrument("Other/missing.tak", "Missing", "Author", true);
    storeInstrumentFolder(home().getChildFile("Lib").getFullPathName());
    CKov processor;
    // Held, so that the load still runs when the editor opens (opening it
    // runs the pending messages, the chooser's question among them).
    kovwin::test::HeldFolderChooser held;
    processor.setFolderChooser(held.chooser());
    ASSERT_TRUE(waitForLoad(processor));

    processor.loadInstrument(-1, missing.getFullPathName());
    ASSERT_TRUE(processor.isLoadingInstrument());
    auto editor = openEditor(processor);
    editor->alertHandler = [](const juce::String&, const juce::String&) {};
    auto& overlay = editor->getLoadingOverlay();
    EXPECT_TRUE(overlay.isVisible());
    EXPECT_EQ(overlay.getParentComponent(), editor.get());
    EXPECT_EQ(overlay.getBounds(), editor->getLocalBounds());
    editor->setLoadProgress(0.5);
    EXPECT_EQ(overlay.progress, 0.5);

    held.release();
    ASSERT_TRUE(waitForLoad(processor));
    EXPECT_TRUE(kovwin::test::pumpMessagesUntil([&] { return !overlay.isVisible(); }, 5000));
}

// A load shows the overlay only once the delay has passed, with its
// progress; its end hides it. A load that ends before the delay never shows
// it, even when the delay's timer fires after the end.
TEST_F(CKovGUITest, OverlayAppearsAfterTheDelayWithProgressAndGoesWithTheLoad)
{
    writeInstrumentWithPanel("Lib/good.tak", "Good");
    const juce::File quick = writeInstrumentWithPanel("Other/quick.tak", "Quick");
    const juce::File missing = writeInstrument("Other/missing.tak", "Missing", "Author", true, 2);
    kovwin::test::HeldFolderChooser held;
    const auto owned = processorHoldingMissingSamples(held);
    auto& processor = *owned;
    auto editor = openEditor(processor);
    editor->alertHandler = [](const juce::String&, const juce::String&) {};
    auto& overlay = editor->getLoadingOverlay();

    processor.loadInstrument(-1, missing.getFullPathName());
    EXPECT_FALSE(overlay.isVisible());
    EXPECT_TRUE(editor->isTimerRunning(CKovGUI::kOverlayTimer));
    EXPECT_EQ(editor->getTimerInterval(CKovGUI::kOverlayTimer), CKovGUI::kLoadingOverlayDelayMs);
    ASSERT_TRUE(kovwin::test::pumpMessagesUntil([&] { return held.isHoldingALoad() && overlay.isVisible(); }, 5000));
    EXPECT_EQ(overlay.getBounds(), editor->getLocalBounds());
    EXPECT_EQ(editor->getIndexOfChildComponent(&overlay), editor->getNumChildComponents() - 1);
    EXPECT_EQ(overlay.progress, 0.0);
    EXPECT_FALSE(editor->isTimerRunning(CKovGUI::kOverlayTimer));

    held.release();
    ASSERT_TRUE(waitForLoad(processor));
    EXPECT_TRUE(kovwin::test::pumpMessagesUntil([&] { return !overlay.isVisible(); }, 5000));
    EXPECT_EQ(overlay.progress, 0.5);

    // Messages wait until the quick load has ended, so a timer message that
    // arrives late finds no load.
    processor.loadInstrument(-1, quick.getFullPathName());
    EXPECT_TRUE(editor->isTimerRunning(CKovGUI::kOverlayTimer));
    while (processor.isLoadingInstrument())
        juce::Thread::sleep(1);
    ASSERT_TRUE(kovwin::test::pumpMessagesUntil([&] { return !editor->isTimerRunning(CKovGUI::kOverlayTimer); }, 5000));
    pumpPendingMessages();
    EXPECT_FALSE(overlay.isVisible());
    EXPECT_EQ(processor.getLoadedInstrumentPath(), quick.getFullPathName());
}

TEST_F(CKovGUITest, MetersFollowThePeaksByControlId)
{
    auto processor = processorWithLayout("<Player width=\"100\" height=\"100\">"
                                         "<meter 2=\"1\"/><meter 2=\"33\"/><meter 2=\"34\"/>"
                                         "<meter 2=\"0\"/><meter 2=\"35\"/><meter/></Player>");
    auto editor = openEditor(*processor);
    auto& meters = editor->getPlayerPanel()->meters;
    ASSERT_EQ(meters.size(), 6);
    processor->meterPeaks().raise(0, 1.0f);
    processor->meterPeaks().raise(panel::meterIndex(panel::leftMaximumMeter), 1.0f);
    processor->meterPeaks().raise(panel::meterIndex(panel::rightMaximumMeter), 1.0f);
    processor->meterPeaks().raise(5, 0.5f);
    const float untouched = meters[3]->getLevel();
    editor->updateMeters();
    EXPECT_FLOAT_EQ(meters[0]->getLevel(), 0.0f);
    EXPECT_FLOAT_EQ(meters[1]->getLevel(), 0.0f);
    EXPECT_FLOAT_EQ(meters[2]->getLevel(), 0.0f);
    EXPECT_FLOAT_EQ(meters[3]->getLevel(), untouched);
    EXPECT_FLOAT_EQ(meters[4]->getLevel(), untouched);
    EXPECT_FLOAT_EQ(meters[5]->getLevel(), untouched);
    for (int i = 0; i < panel::kMeterCount; ++i)
        EXPECT_EQ(processor->meterPeaks().peak(i), 0.0f) << i;
}

TEST_F(CKovGUITest, HostMidiMovesNoteButtonsControllerKnobsAndTheBendKnob)
{
    auto processor = processorWithLayout("<Player width=\"100\" height=\"100\">"
                                         "<knob 2=\"207\"/><knob 2=\"208\"/><knob 2=\"9\"/><knob 2=\"7\"/>"
                                         "<Button 1=\"-2\" 2=\"10\" 10=\"60\"/><Button 1=\"-2\" 2=\"10\" 10=\"61\"/>"
                                         "</Player>");
    auto editor = openEditor(*processor);
    auto* panel = editor->getPlayerPanel();
    ASSERT_EQ(panel->knobs.size(), 4);
    ASSERT_EQ(panel->buttons.size(), 2);
    for (auto* knob : panel->knobs)
        knob->setValue(0.25, juce::dontSendNotification);

    editor->hostNotes().postNoteMessage(juce::MidiMessage::controllerEvent(1, 7, 127));
    editor->hostNotes().postNoteMessage(juce::MidiMessage::pitchWheel(1, 0x2000));
    editor->hostNotes().postNoteMessage(juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(1)));
    pumpPendingMessages();
    EXPECT_DOUBLE_EQ(panel->knobs[0]->getValue(), 1.0);
    EXPECT_DOUBLE_EQ(panel->knobs[1]->getValue(), 0.25);
    EXPECT_NEAR(panel->knobs[2]->getValue(), 8192.0 / 16383.0, 1e-7);
    EXPECT_DOUBLE_EQ(panel->knobs[3]->getValue(), 0.25);
    EXPECT_EQ(panel->buttons[0]->getState(), juce::Button::buttonDown);
    EXPECT_EQ(panel->buttons[1]->getState(), juce::Button::buttonNormal);
    EXPECT_TRUE(panel->buttons[0]->getName().isEmpty());

    editor->hostNotes().postNoteMessage(juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(0)));
    pumpPendingMessages();
    EXPECT_EQ(panel->buttons[0]->getState(), juce::Button::buttonNormal);
}

// Host MIDI arrives on the audio thread: queued there without allocating,
// shown on the keyboard and the controls at the meters' next tick, and never
// queued to the engine a second time.
TEST_F(CKovGUITest, HostMidiFromTheAudioThreadAllocatesNothingAndShowsAtTheNextTick)
{
    auto processor = processorWithLayout("<Player width=\"100\" height=\"100\"><knob 2=\"207\"/></Player>");
    auto editor = openEditor(*processor);
    auto* panel = editor->getPlayerPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->knobs.size(), 1);
    auto* volumeKnob = panel->knobs[0];
    volumeKnob->setValue(0.25, juce::dontSendNotification);
    pumpPendingMessages();
    MInstrumentTestPeer::takeQueuedMidi(engineOf(*processor));

    std::size_t allocations = 1;
    std::thread audio([&] {
        kovwin::test::ScopedAllocationCounter counter;
        editor->reflectHostMidi(juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(100)));
        editor->reflectHostMidi(juce::MidiMessage::controllerEvent(1, 7, 127));
        // Far more than the queue holds: the rest is dropped, not grown into.
        for (int i = 0; i < 2 * HostMidiFifo::kSlots; ++i)
            editor->reflectHostMidi(juce::MidiMessage::pitchWheel(1, 0x2000));
        allocations = counter.allocations();
    });
    audio.join();
    EXPECT_EQ(allocations, 0u);

    EXPECT_TRUE(kovwin::test::pumpMessagesUntil(
        [&] { return panel->keyboardState.isNoteOn(1, 60) && volumeKnob->getValue() == 1.0; }, 5000));
    EXPECT_TRUE(MInstrumentTestPeer::takeQueuedMidi(engineOf(*processor)).empty());

    editor->reflectHostMidi(juce::MidiMessage::noteOff(1, 60));
    EXPECT_TRUE(kovwin::test::pumpMessagesUntil([&] { return !panel->keyboardState.isNoteOn(1, 60); }, 5000));
    EXPECT_TRUE(MInstrumentTestPeer::takeQueuedMidi(engineOf(*processor)).empty());
}

TEST_F(CKovGUITest, RefreshShowsTheEngineAndWritesNothing)
{
    auto processor = processorWithLayout("<Player width=\"100\" height=\"100\">"
                                         "<knob 2=\"2\"/><knob 2=\"101\"/><knob 2=\"250\"/><fader 2=\"3\"/>"
                                         "<Combo 2=\"7\"/><Button 1=\"-2\" 2=\"200\" 3=\"1\"/>"
                                         "<Label 2=\"1\"/><Label 2=\"2\"/></Player>");
    auto& model = processor->getUserModel();
    model.write(control::instrumentReal(offsetof(MInstrumentSettings, volume)), -1, control::bitsOf(0.0f));
    model.write(control::instrumentInteger(offsetof(MInstrumentSettings, ampEnabled)), -1, control::bitsOf(1));
    model.write(control::instrumentInteger(offsetof(MInstrumentSettings, filterType)), -1, control::bitsOf(2));
    renderBlock(*processor);
    pumpPendingMessages();
    const auto shown = modelOf(*processor);
    const MGroupSettings groupBefore = shown.groups[0];
    auto& engine = engineOf(*processor);
    MInstrumentTestPeer::takeQueuedMidi(engine);

    auto editor = openEditor(*processor);
    showModel(*processor, *editor);
    auto* panel = editor->getPlayerPanel();
    EXPECT_NEAR(panel->knobs[0]->getValue(), 1.0 - 6.0 / 36.0, 1e-6);
    EXPECT_NEAR(panel->knobs[1]->getValue(), groupBefore.attackScale * 0.5, 1e-6);
    EXPECT_EQ(panel->knobs[2]->getValue(), 0.0);
    EXPECT_EQ(panel->combos[0]->getSelectedItemIndex(), 2);
    EXPECT_TRUE(panel->buttons[0]->getToggleState());
    EXPECT_EQ(panel->labels[0]->getText(), "One");

    EXPECT_EQ(modelOf(*processor).version, shown.version);
    EXPECT_EQ(UserModelTestPeer::pendingCount(model), 0);
    EXPECT_TRUE(MInstrumentTestPeer::takeQueuedMidi(engine).empty());
}

// The current-group label only reads: a model a writer left without a
// current group shows none and keeps it so.
TEST_F(CKovGUITest, RefreshOfAModelWithoutCurrentGroupWritesNothing)
{
    auto processor = processorWithLayout("<Player width=\"100\" height=\"100\"><Label 2=\"2\" 8=\"kept\"/></Player>");
    auto& model = processor->getUserModel();
    UserModelTestPeer::clearCurrentGroup(model);
    renderBlock(*processor);
    pumpPendingMessages();
    const auto version = modelOf(*processor).version;

    auto editor = openEditor(*processor);
    showModel(*processor, *editor);
    EXPECT_EQ(editor->getPlayerPanel()->labels[0]->getText(), "kept");
    EXPECT_EQ(modelOf(*processor).version, version);
    EXPECT_EQ(modelOf(*processor).currentGroup, -1);
    EXPECT_EQ(UserModelTestPeer::pendingCount(model), 0);
}

TEST_F(CKovGUITest, KnobsWriteTheirFieldAndTheHostParametersFollow)
{
    auto processor = processorWithLayout("<Player width=\"100\" height=\"100\"><knob 2=\"2\"/></Player>");
    auto editor = openEditor(*processor);
    auto* knob = editor->getPlayerPanel()->knobs[0];
    knob->setValue(1.0, juce::sendNotificationSync);
    renderBlock(*processor);
    EXPECT_FLOAT_EQ(CKovTestPeer::engine(*processor).settings().volume, 6.0f);
    bool found = false;
    for (auto* parameter : processor->getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter))
            if (ranged->getName(64) == "Gain") {
                found = true;
                EXPECT_NEAR(ranged->convertFrom0to1(ranged->getValue()), 6.0f, 1e-3) << ranged->getName(64);
            }
    EXPECT_TRUE(found);
}

class CKovGUICommands : public CKovGUITest {
protected:
    CKovGUICommands()
    {
        processor = processorWithLayout("<Player width=\"100\" height=\"100\">"
                                        "<Button 1=\"-2\" 2=\"9\"/>"
                                        "<Button 1=\"-2\" 2=\"200\" 3=\"1\"/><Button 1=\"-2\" 2=\"201\"/>"
                                        "<Button 1=\"-2\" 2=\"10\" 10=\"60\" 3=\"1\"/>"
                                        "<Button 1=\"-2\" 2=\"10\" 10=\"62\"/>"
                                        "<Button 1=\"-2\" 2=\"10\" 10=\"128\"/>"
                                        "<Button 1=\"-2\" 2=\"101\"/>"
                                        "<Button 1=\"-2\" 2=\"10\" 10=\"128\" 3=\"1\"/></Player>");
        editor = openEditor(*processor);
        pumpPendingMessages();
        MInstrumentTestPeer::takeQueuedMidi(engineOf(*processor));
    }

    juce::Button& button(int index) { return *editor->getPlayerPanel()->buttons[index]; }

    std::vector<std::array<int, 3>> queued()
    {
        std::vector<std::array<int, 3>> events;
        // The render takes the model's writes (panic among them) first.
        processor->getUserModel().drainInto(engineOf(*processor));
        for (const auto& e : MInstrumentTestPeer::takeQueuedMidi(engineOf(*processor)))
            events.push_back({ e.status, e.data1, e.data2 });
        return events;
    }

    void click(int index)
    {
        button(index).triggerClick();
        pumpPendingMessages();
    }

    std::unique_ptr<CKov> processor;
    std::unique_ptr<CKovGUI> editor;
};

using Events = std::vector<std::array<int, 3>>;

TEST_F(CKovGUICommands, PanicQueuesAllSoundOff)
{
    click(0);
    EXPECT_EQ(queued(), (Events { { 0xB0, 120, 0 } }));
}

TEST_F(CKovGUICommands, EffectTogglesSwitchOnlyFromToggleButtons)
{
    auto& model = processor->getUserModel();
    model.write(control::instrumentInteger(offsetof(MInstrumentSettings, ampEnabled)), -1, control::bitsOf(0));
    model.write(control::instrumentInteger(offsetof(MInstrumentSettings, delayEnabled)), -1, control::bitsOf(0));
    const auto& engine = CKovTestPeer::engine(*processor);
    click(1);
    renderBlock(*processor);
    EXPECT_EQ(engine.settings().ampEnabled, 1);
    click(1);
    renderBlock(*processor);
    EXPECT_EQ(engine.settings().ampEnabled, 0);
    click(2);
    renderBlock(*processor);
    EXPECT_EQ(engine.settings().delayEnabled, 0);
}

TEST_F(CKovGUICommands, ToggleNoteButtonSendsNoteOnThenNoteOff)
{
    click(3);
    EXPECT_EQ(queued(), (Events { { 0x90, 60, 100 } }));
    click(3);
    EXPECT_EQ(queued(), (Events { { 0x80, 60, 0 } }));
    // A note past MIDI's range plays nothing, rather than note 127.
    click(7);
    click(7);
    EXPECT_TRUE(queued().empty());
}

// Each press and release reaches the engine once, although the keyboard
// shows the note too.
TEST_F(CKovGUICommands, MomentaryNoteButtonQueuesEachNoteOnce)
{
    auto& momentary = button(4);
    momentary.setState(juce::Button::buttonOver);
    EXPECT_TRUE(queued().empty());
    momentary.setState(juce::Button::buttonDown);
    EXPECT_TRUE(editor->getPlayerPanel()->keyboardState.isNoteOn(1, 62));
    momentary.setState(juce::Button::buttonNormal);
    EXPECT_EQ(queued(), (Events { { 0x90, 62, 100 }, { 0x80, 62, 0 } }));
    EXPECT_FALSE(editor->getPlayerPanel()->keyboardState.isNoteOn(1, 62));

    // A note that cannot be played, and a note reflected from the host.
    button(5).setState(juce::Button::buttonDown);
    button(5).setState(juce::Button::buttonNormal);
    momentary.setName("reflecting");
    momentary.setState(juce::Button::buttonDown);
    EXPECT_TRUE(queued().empty());
}

TEST_F(CKovGUICommands, MomentaryGroupMuteClearsTheField)
{
    processor->getUserModel().write(control::groupInteger(offsetof(MGroupSettings, muted)), 0, control::bitsOf(1));
    showModel(*processor, *editor); // shows the muted group on the button
    ASSERT_TRUE(button(6).getToggleState());
    click(6);
    renderBlock(*processor);
    EXPECT_EQ(CKovTestPeer::engine(*processor).groupAt(0)->settings.muted, 0);
}

// Buttons 100 (release trigger) and 102 (active) act on the groups their
// selection names: bit i is group i, bits past the last group are ignored,
// and no selected group means the current group.
TEST_F(CKovGUITest, GroupButtonsActOnTheSelectedGroups)
{
    writeInstrument("Lib/groups.tak", "Groups", [](kovwin::writer::InstrumentSpec& spec) {
        spec.layout = "<Player width=\"100\" height=\"100\">"
                      "<Button 1=\"-2\" 2=\"102\" 3=\"1\" 9=\"5\"/>"
                      "<Button 1=\"-2\" 2=\"100\" 3=\"1\" 9=\"6\"/>"
                      "<Button 1=\"-2\" 2=\"102\"/>"
                      "<Button 1=\"-2\" 2=\"100\" 3=\"1\" 9=\"16\"/></Player>";
        spec.groups.resize(4, spec.groups.front());
        for (auto& group : spec.groups) {
            group.settings.active = 0;
            group.settings.releaseTrigger = 0;
            // Only the buttons switch them (the blocks rendered here carry
            // the engine's own controller events).
            group.settings.triggerType = codeOf(TriggerType::manual);
        }
        spec.groups[0].settings.active = 1;
    });
    storeInstrumentFolder(home().getChildFile("Lib").getFullPathName());
    CKov processor;
    ASSERT_TRUE(waitForLoad(processor));
    auto editor = openEditor(processor);
    auto& engine = CKovTestPeer::engine(processor);

    auto flags = [&engine](auto field) {
        juce::String text;
        for (int i = 0; i < engine.groupCount(); ++i)
            text << field(*engine.groupAt(i));
        return text;
    };
    auto active = [&] { return flags([&engine](const MGroup& g) { return engine.isGroupActive(&g) ? 1 : 0; }); };
    auto storedActive = [&] { return flags([](const MGroup& g) { return g.settings.active; }); };
    auto releaseTrigger = [&] { return flags([](const MGroup& g) { return g.settings.releaseTrigger; }); };

    // Each toggle button is set to the other state first, so its click
    // leaves `on`; a momentary button reads off.
    struct Step {
        int selectGroup; // -1: none
        int button;
        bool on;
        const char* active;
        const char* releaseTrigger;
    };
    const Step steps[] = {
        { -1, 0, true, "1010", "0000" },  // groups 0 and 2
        { -1, 1, true, "1010", "0110" },  // groups 1 and 2
        { -1, 0, false, "0000", "0110" }, // groups 0 and 2
        { 3, 3, true, "0001", "0111" },   // only bit 4 of four groups: the current one
        { -1, 2, false, "0000", "0111" }, // no selection: the current one
        { -1, 1, false, "0000", "0001" }, // groups 1 and 2
    };
    for (const auto& step : steps) {
        if (step.selectGroup >= 0)
            editor->selectGroup(step.selectGroup);
        showModel(processor, *editor);
        auto& button = *editor->getPlayerPanel()->buttons[step.button];
        if (button.getClickingTogglesState())
            button.setToggleState(!step.on, juce::dontSendNotification);
        button.triggerClick();
        pumpPendingMessages();
        renderBlock(processor);
        EXPECT_EQ(active(), juce::String(step.active)) << step.button;
        EXPECT_EQ(storedActive(), juce::String(step.active)) << step.button;
        EXPECT_EQ(releaseTrigger(), juce::String(step.releaseTrigger)) << step.button;
    }
}

// A key switch played to the processor changes the engine's active groups
// alone: the panel's active-groups label and a group's active switch show it
// at the editor's next refresh, while the user model (what a save writes)
// keeps the groups the user made active.
TEST_F(CKovGUITest, AKeySwitchPlayedShowsOnTheActiveGroupsLabelAndSwitch)
{
    writeInstrument("Lib/switch.tak", "Switch", [](kovwin::writer::InstrumentSpec& spec) {
        spec.layout = "<Player width=\"100\" height=\"100\"><Label 2=\"3\"/>"
                      "<Button 1=\"-2\" 2=\"102\" 3=\"1\" 9=\"2\"/></Player>";
        spec.groups.resize(2, spec.groups.front());
        for (int g = 0; g < 2; ++g) {
            auto& group = spec.groups[static_cast<std::size_t>(g)];
            group.name = g == 0 ? "Legato" : "Staccato";
            group.settings.triggerType = codeOf(TriggerType::keySwitch);
            group.settings.triggerKey = 24 + g;
            group.settings.active = g == 0 ? 1 : 0;
        }
    });
    storeInstrumentFolder(home().getChildFile("Lib").getFullPathName());
    CKov processor;
    ASSERT_TRUE(waitForLoad(processor));
    auto editor = openEditor(processor);
    showModel(processor, *editor);
    auto* panel = editor->getPlayerPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->labels[0]->getText(), "Legato ");
    EXPECT_FALSE(panel->buttons[0]->getToggleState());

    juce::AudioBuffer<float> buffer(processor.getTotalNumOutputChannels(), 64);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 25, 0.8f), 0);
    processAsHost(processor, buffer, midi);
    EXPECT_TRUE(kovwin::test::pumpMessagesUntil([&] { return panel->labels[0]->getText() == "Staccato "; }, 5000));
    EXPECT_TRUE(panel->buttons[0]->getToggleState());

    const auto model = modelOf(processor);
    EXPECT_EQ(model.groups[0].active, 1);
    EXPECT_EQ(model.groups[1].active, 0);
}

TEST_F(CKovGUICommands, InformationNamesVendorAndVersions)
{
    EXPECT_EQ(CKovGUI::informationText("Maker", false, 293),
              "Vendor: No instrument loaded\nEngine Version: 2.93\nPlayer Version: 2.9.3");
    EXPECT_TRUE(CKovGUI::informationText("Maker", true, 293).startsWith("Vendor: Maker\n"));
    // The window shows the version of the engine that plays.
    EXPECT_TRUE(editor->informationWindowContent().message.contains("\nEngine Version: 2.93\n"));
}

// Messages still queued when the editor closes are dropped.
TEST_F(CKovGUITest, ClosingWithQueuedNoteMessagesTouchesNothing)
{
    auto processor = processorWithLayout(std::string(kDefaultPlayerLayout, kDefaultPlayerLayoutLength));
    auto editor = openEditor(*processor);
    for (int i = 0; i < 50; ++i)
        editor->reflectHostMidi(juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(100)));
    editor.reset();
    pumpPendingMessages();
    SUCCEED();
}

} // namespace
