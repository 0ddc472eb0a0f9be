// A move on the plug-in's own panel as the host hears it: a user edit of the
// host parameters that control drives (gesture begin, their values, gesture
// end), nothing of any other parameter, and every edit ended when the window
// closes or a load replaces the panel. Without a display: the controls are
// driven through their own calls.
#include "CKovGUIFixture.h"

#include "MessagePump.h"
#include "plugin/editor/CKovGUI.h"
#include "support/ParameterEvents.h"
#include "support/ParameterLookup.h"

#include <memory>
#include <vector>

namespace {

using kovwin::test::CKovGUITest;
using kovwin::test::ParameterEvents;
using kovwin::test::parameterIndex;
using kovwin::test::pumpPendingMessages;

// The built-in fader thumb is 34 pixels high: a 134-pixel fader has 100
// pixels of travel, its thumb's top at (1 - value) * 100.
constexpr int kFaderTravel = 100;

class CKovPanelEdits : public CKovGUITest {
protected:
    CKovPanelEdits()
    {
        writeInstrument("Lib/two.tak", "Two", [](kovwin::writer::InstrumentSpec& spec) {
            spec.layout = "<Player width=\"300\" height=\"200\">"
                          "<knob 2=\"107\" 9=\"3\"/>"                      // tune of groups 1 and 2
                          "<knob 2=\"2\"/>"                                // gain
                          "<fader width=\"31\" height=\"134\" 2=\"407\"/>" // delay mix
                          "<Button 1=\"-2\" 2=\"203\" 3=\"1\"/>"           // reverb switch
                          "<Combo 2=\"4\"/></Player>";                     // LFO waveform
            spec.groups.push_back(spec.groups.front());
        });
        storeInstrumentFolder(home().getChildFile("Lib").getFullPathName());
        processor = std::make_unique<CKov>();
        EXPECT_TRUE(waitForLoad(*processor));
        editor = openEditor(*processor);
        pumpPendingMessages();
        processor->addListener(&heard);
    }
    ~CKovPanelEdits() override
    {
        editor.reset();
        processor->removeListener(&heard);
    }

    CPlayerGUI& panel() { return *editor->getPlayerPanel(); }
    RFader& fader() { return *panel().faders[0]; }
    int thumbTop() { return juce::roundToInt((1.0f - fader().getValue()) * kFaderTravel); }

    std::unique_ptr<CKov> processor;
    std::unique_ptr<CKovGUI> editor;
    ParameterEvents heard;
};

TEST_F(CKovPanelEdits, AKnobDragIsOneEditOfEachGroupItsSelectionNames)
{
    const int first = parameterIndex(*processor, "0 107");
    const int second = parameterIndex(*processor, "1 107");
    auto& knob = *panel().knobs[0];
    {
        const juce::Slider::ScopedDragNotification drag(knob);
        knob.setValue(0.75, juce::sendNotificationSync);
        knob.setValue(1.0, juce::sendNotificationSync);
    }
    const auto events = heard.take();
    EXPECT_EQ(ParameterEvents::editProblem(events, { first, second }), "");
    EXPECT_EQ(ParameterEvents::lastValue(events, first), 1.0f);
    EXPECT_EQ(ParameterEvents::lastValue(events, second), 1.0f);
    const auto model = modelOf(*processor);
    EXPECT_EQ(model.groups[0].tune, 12.0f);
    EXPECT_EQ(model.groups[1].tune, 12.0f);
}

// The framework frames a double-click reset and a wheel step in a drag of
// their own; a fader does the same for its own.
TEST_F(CKovPanelEdits, DoubleClickAndWheelAreOneEditEach)
{
    const int gain = parameterIndex(*processor, "2");
    const int delayMix = parameterIndex(*processor, "407");
    auto& knob = *panel().knobs[1];
    knob.setValue(0.2, juce::sendNotificationSync);
    heard.take();
    knob.mouseDoubleClick(kovwin::test::mouseEventOn(knob, 2));
    EXPECT_EQ(ParameterEvents::editProblem(heard.take(), { gain }), "") << "double-click";
    juce::MouseWheelDetails notch {};
    notch.deltaY = 0.25f;
    knob.mouseWheelMove(kovwin::test::mouseEventOn(knob, 0), notch);
    EXPECT_EQ(ParameterEvents::editProblem(heard.take(), { gain }), "") << "wheel";

    fader().wheel(0.0f, -0.1f);
    EXPECT_EQ(ParameterEvents::editProblem(heard.take(), { delayMix }), "") << "fader wheel";
    fader().doubleClick();
    EXPECT_EQ(ParameterEvents::editProblem(heard.take(), { delayMix }), "") << "fader double-click";
}

TEST_F(CKovPanelEdits, AFaderDragIsOneEditFromPressToRelease)
{
    const int delayMix = parameterIndex(*processor, "407");
    fader().pressAt(thumbTop() + 5);
    fader().dragBy(10);
    fader().dragBy(20);
    auto events = heard.take();
    ASSERT_FALSE(events.empty());
    EXPECT_NE(events.back().kind, ParameterEvents::Kind::end) << "no end before the release";
    fader().releaseAt(10, 60);
    for (const auto& event : heard.take())
        events.push_back(event);
    EXPECT_EQ(ParameterEvents::editProblem(events, { delayMix }), "");
    EXPECT_FLOAT_EQ(modelOf(*processor).settings.delayMix, fader().getValue());
}

TEST_F(CKovPanelEdits, ASwitchClickIsOneEditAndAComboChoiceTellsTheHostNothing)
{
    const int reverb = parameterIndex(*processor, "203");
    const bool wasOn = modelOf(*processor).settings.reverbEnabled != 0;
    panel().buttons[0]->triggerClick();
    pumpPendingMessages();
    const auto events = heard.take();
    EXPECT_EQ(ParameterEvents::editProblem(events, { reverb }), "");
    EXPECT_EQ(ParameterEvents::lastValue(events, reverb), wasOn ? 0.0f : 1.0f);

    // No host parameter holds the LFO's waveform.
    panel().combos[0]->setSelectedItemIndex(3, juce::sendNotificationSync);
    EXPECT_EQ(modelOf(*processor).settings.lfoWaveform, 3);
    EXPECT_EQ(ParameterEvents::describe(heard.take()), "");
}

// A press whose release never comes still ends its edit: the window closes
// under it, or a load rebuilds the panel (and its values reach the host only
// after the end, so they are not recorded as the user's).
TEST_F(CKovPanelEdits, AnEditInProgressEndsWhenTheWindowClosesOrALoadArrives)
{
    const int delayMix = parameterIndex(*processor, "407");
    fader().pressAt(thumbTop() + 5);
    fader().dragBy(30);
    editor.reset();
    auto events = heard.take();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().kind, ParameterEvents::Kind::end);
    EXPECT_EQ(events.back().index, delayMix);

    editor = openEditor(*processor);
    pumpPendingMessages();
    heard.take();
    fader().pressAt(thumbTop() + 5);
    fader().dragBy(30);
    // The engine takes the drag's value before the load is asked for.
    renderBlock(*processor);
    const juce::File other = writeInstrument("Lib/three.tak", "Three", [](kovwin::writer::InstrumentSpec& spec) {
        spec.layout = "<Player width=\"100\" height=\"100\"/>";
        spec.settings.delayMix = 0.9f;
    });
    heard.hearsValueNotices = true;
    processor->loadInstrument(-1, other.getFullPathName());
    ASSERT_TRUE(waitForLoad(*processor));
    heard.hearsValueNotices = false;
    events = heard.take();
    const auto position = [&](ParameterEvents::Kind kind) {
        for (std::size_t i = 0; i < events.size(); ++i)
            if ((events[i].index == delayMix || kind == ParameterEvents::Kind::valuesChanged) && events[i].kind == kind)
                return i;
        return events.size();
    };
    // The edit ends before the host hears that the load's values arrived;
    // those are no edit of the user's: no value of them is heard.
    const std::size_t ended = position(ParameterEvents::Kind::end);
    const std::size_t loaded = position(ParameterEvents::Kind::valuesChanged);
    EXPECT_LT(ended, loaded) << ParameterEvents::describe(events);
    EXPECT_LT(loaded, events.size()) << ParameterEvents::describe(events);
    for (std::size_t i = ended; i < events.size(); ++i)
        EXPECT_NE(events[i].kind, ParameterEvents::Kind::value) << ParameterEvents::describe(events);
    EXPECT_FLOAT_EQ(processor->getParameters()[delayMix]->getValue(), 0.9f);
}

} // namespace
