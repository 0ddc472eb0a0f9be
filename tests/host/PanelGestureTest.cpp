// The plug-in's own panel played with a real pointer in a VST3 host: a knob
// dragged and turned by the wheel, a fader dragged, a switch clicked and a
// combo box's item chosen, each through the X server, and what the host
// hears of each. A move of a control that drives a host parameter is a user
// edit: the gesture begins, that one parameter's values follow, the gesture
// ends, and no other parameter is told of anything. Needs a display with the
// XTEST extension (Linux).
#include "DisplayRequirement.h"
#include "HostDesktop.h"
#include "HostInstanceTest.h"
#include "HostPointer.h"

#include "engine/settings/MGroupSettings.h"
#include "engine/settings/MInstrumentSettings.h"
#include "tests/support/ParameterEvents.h"
#include "tests/support/ParameterLookup.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

using kovwin::host::DemoInstrument;
using kovwin::host::HostPointer;
using kovwin::host::kLoadWaitMs;
using kovwin::test::parameterIndex;
using kovwin::test::ParameterEvents;
using kovwin::test::vst3Id;

constexpr int kBlock = 256;
// Long enough for the plug-in's view to take the X events of one step
// through the host's loop, and for its asynchronous calls to run.
constexpr int kStepMs = 40;
constexpr int kSettleMs = 300;
constexpr int kMenuOpenMs = 400;

// The host's window, away from where other tests sharing the display put
// theirs (the top left) and their alerts (the centre), so the pointer finds
// this panel and its menu on top.
const juce::Point<int> kWindowPosition { 840, 760 };

// The panel: one control of each kind, placed where the test points.
constexpr int kLayoutWidth = 400;
constexpr int kLayoutHeight = 200;
// "Group 1 Tune" (no group selection: the current group, the first).
const juce::Rectangle<int> kKnob { 20, 40, 40, 40 };
// "Delay Mix"; its built-in thumb picture is 31 x 34, so a 134-pixel fader
// has 100 pixels of travel.
const juce::Rectangle<int> kFader { 100, 20, 31, 134 };
constexpr int kFaderThumbHeight = 34;
// "Reverb Enable", a switch.
const juce::Rectangle<int> kToggle { 160, 40, 80, 24 };
// The LFO's waveform: no host parameter. Its menu opens below it inside a
// 2-pixel border, one row per item as high as the box's text (the box's
// height less 2).
const juce::Rectangle<int> kCombo { 260, 40, 120, 24 };
constexpr int kMenuBorder = 2;
constexpr int kComboItemHeight = 22;
constexpr int kChosenWaveform = 3;

juce::String rectangleAttributes(const juce::Rectangle<int>& r)
{
    return "x=\"" + juce::String(r.getX()) + "\" y=\"" + juce::String(r.getY()) + "\" width=\""
           + juce::String(r.getWidth()) + "\" height=\"" + juce::String(r.getHeight()) + "\"";
}

juce::String panelLayout()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<player width=\"" + juce::String(kLayoutWidth)
           + "\" height=\"" + juce::String(kLayoutHeight) + "\">"
           + "<knob " + rectangleAttributes(kKnob) + " 2=\"107\"/>"
           + "<fader " + rectangleAttributes(kFader) + " 2=\"407\"/>"
           + "<Button " + rectangleAttributes(kToggle) + " 2=\"203\" 3=\"1\" 8=\"Reverb\"/>"
           + "<Combo " + rectangleAttributes(kCombo) + " 2=\"4\"/></player>";
}

class PanelGestures : public kovwin::host::HostInstanceTest {
protected:
    PanelGestures()
        : HostInstanceTest({ { DemoInstrument::withLayout("Panel.tak", panelLayout()) }, kBlock })
    {
    }

    void SetUp() override
    {
        KOVWIN_SKIP_WITHOUT_DISPLAY();
#ifndef __linux__
        GTEST_SKIP() << "pointer input goes through the X server";
#endif
        pointer = HostPointer::open();
        ASSERT_NE(pointer, nullptr) << "the display has no XTEST extension";
        HostInstanceTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(waitForInstrumentOnMessages(*plugin, "Panel.tak"));
        editor.reset(plugin->createEditorIfNeeded());
        ASSERT_NE(editor, nullptr);
        editor->setTopLeftPosition(kWindowPosition.x, kWindowPosition.y);
        editor->addToDesktop(0);
        editor->setVisible(true);
        ASSERT_TRUE(kovwin::host::runMessagesUntil(
            [&] { return editor->getWidth() == kLayoutWidth && editor->getHeight() == kLayoutHeight; }, kLoadWaitMs))
            << editor->getWidth() << " x " << editor->getHeight();
        // Whatever the view does as it opens is done before the host
        // listens: only what the pointer does is heard from here on.
        kovwin::host::runMessages(kSettleMs);
        plugin->addListener(&heard);
    }

    void TearDown() override
    {
        if (plugin != nullptr)
            plugin->removeListener(&heard);
        editor.reset();
        HostInstanceTest::TearDown();
    }

    // A point of the panel on the screen: the view fills the host's window.
    juce::Point<int> onScreen(juce::Point<int> panelPoint) const { return editor->localPointToGlobal(panelPoint); }

    void moveTo(juce::Point<int> panelPoint)
    {
        const auto screen = onScreen(panelPoint);
        pointer->moveTo(screen.x, screen.y);
        kovwin::host::runMessages(kStepMs);
    }
    void press()
    {
        pointer->press();
        kovwin::host::runMessages(kStepMs);
    }
    void release()
    {
        pointer->release();
        kovwin::host::runMessages(kStepMs);
    }
    // Pressed at from, moved in steps of step pixels, released at the end.
    void drag(juce::Point<int> from, juce::Point<int> step, int steps)
    {
        moveTo(from);
        press();
        for (int i = 1; i <= steps; ++i)
            moveTo(from + step * i);
        release();
    }
    void click(juce::Point<int> at)
    {
        moveTo(at);
        press();
        release();
    }

    // What the host heard up to a gesture's end (the view may take its
    // events late on a slow machine), and whatever follows it soon after.
    std::vector<ParameterEvents::Event> heardUpToAnEnd()
    {
        std::vector<ParameterEvents::Event> events;
        const auto collect = [&] {
            for (const auto& event : heard.take())
                events.push_back(event);
        };
        kovwin::host::runMessagesUntil(
            [&] {
                collect();
                return !events.empty() && events.back().kind == ParameterEvents::Kind::end;
            },
            kLoadWaitMs);
        kovwin::host::runMessages(kStepMs);
        collect();
        return events;
    }

    // A field of the plug-in's saved state: the path and its NUL, the
    // settings block, the group count and current group, the group records.
    template <typename Field>
    Field stateField(std::size_t offset)
    {
        const auto raw = kovwin::host::rawState(*plugin);
        const std::size_t at = kovwin::host::pathOf(raw).size() + 1 + offset;
        Field value {};
        EXPECT_GE(raw.getSize(), at + sizeof value);
        if (raw.getSize() >= at + sizeof value)
            std::memcpy(&value, static_cast<const char*>(raw.getData()) + at, sizeof value);
        return value;
    }
    float firstGroupTune()
    {
        return stateField<float>(sizeof(MInstrumentSettings) + 2 * sizeof(std::int32_t) + offsetof(MGroupSettings, tune));
    }
    float delayMix() { return stateField<float>(offsetof(MInstrumentSettings, delayMix)); }
    bool reverbOn() { return stateField<std::int32_t>(offsetof(MInstrumentSettings, reverbEnabled)) != 0; }
    std::int32_t lfoWaveform() { return stateField<std::int32_t>(offsetof(MInstrumentSettings, lfoWaveform)); }

    std::unique_ptr<HostPointer> pointer;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    ParameterEvents heard;
};

TEST_F(PanelGestures, EachControlIsOneEditOfItsOwnParameterAndTheComboBoxOfNone)
{
    const int tune = parameterIndex(*plugin, vst3Id("0 107"));
    const int delayMixParameter = parameterIndex(*plugin, vst3Id("407"));
    const int reverb = parameterIndex(*plugin, vst3Id("203"));

    // The host's values are checked against the plug-in's saved state: the
    // values a load gave the parameters reach this host's copies only with
    // audio blocks, and none run here.
    // Both knob gestures raise the first group's tune.
    const auto expectKnobEdit = [&](const std::function<void()>& gesture) {
        const float before = firstGroupTune();
        gesture();
        const auto events = heardUpToAnEnd();
        EXPECT_EQ(ParameterEvents::editProblem(events, { tune }), "");
        EXPECT_GT(firstGroupTune(), before);
        EXPECT_NEAR(firstGroupTune(), -12.0f + 24.0f * ParameterEvents::lastValue(events, tune), 1e-3f);
    };
    {
        SCOPED_TRACE("knob dragged up");
        expectKnobEdit([&] { drag(kKnob.getCentre(), { 0, -10 }, 4); });
    }
    {
        SCOPED_TRACE("knob, one wheel notch");
        expectKnobEdit([&] {
            moveTo(kKnob.getCentre());
            pointer->wheelUp();
        });
    }
    {
        SCOPED_TRACE("fader's thumb dragged towards the middle");
        const float before = delayMix();
        const int thumbTop = juce::roundToInt((1.0f - before) * static_cast<float>(kFader.getHeight() - kFaderThumbHeight));
        const juce::Point<int> thumb { kFader.getCentreX(), kFader.getY() + thumbTop + kFaderThumbHeight / 2 };
        const int direction = before > 0.5f ? 1 : -1; // down lowers the value
        drag(thumb, { 0, 8 * direction }, 4);
        const auto events = heardUpToAnEnd();
        EXPECT_EQ(ParameterEvents::editProblem(events, { delayMixParameter }), "");
        const float last = ParameterEvents::lastValue(events, delayMixParameter);
        EXPECT_NEAR(last, before - static_cast<float>(direction) * 0.32f, 0.02f);
        EXPECT_EQ(delayMix(), last);
    }
    {
        SCOPED_TRACE("switch clicked");
        const bool wasOn = reverbOn();
        click(kToggle.getCentre());
        const auto events = heardUpToAnEnd();
        EXPECT_EQ(ParameterEvents::editProblem(events, { reverb }), "");
        EXPECT_EQ(ParameterEvents::lastValue(events, reverb), wasOn ? 0.0f : 1.0f);
        EXPECT_NE(reverbOn(), wasOn);
    }
    {
        SCOPED_TRACE("combo box: its menu opened, an item chosen");
        ASSERT_NE(lfoWaveform(), kChosenWaveform);
        const juce::Point<int> item { kCombo.getCentreX(), kCombo.getBottom() + kMenuBorder
                                                               + kChosenWaveform * kComboItemHeight + kComboItemHeight / 2 };
        const auto itemOnScreen = onScreen(item);
        const auto panelWindow = pointer->topLevelWindowAt(itemOnScreen.x, itemOnScreen.y);
        click(kCombo.getCentre());
        ASSERT_TRUE(kovwin::host::runMessagesUntil(
            [&] { return pointer->topLevelWindowAt(itemOnScreen.x, itemOnScreen.y) != panelWindow; }, kLoadWaitMs))
            << "no menu opened";
        // A menu ignores a release too soon after it opened.
        kovwin::host::runMessages(kMenuOpenMs);
        moveTo(item);
        click(item);
        EXPECT_TRUE(kovwin::host::runMessagesUntil([&] { return lfoWaveform() == kChosenWaveform; }, kLoadWaitMs))
            << (pointer->topLevelWindowAt(itemOnScreen.x, itemOnScreen.y) != panelWindow ? "the menu is still open"
                                                                                           : "the menu closed");
        kovwin::host::runMessages(kSettleMs);
        const auto events = heard.take();
        EXPECT_TRUE(events.empty()) << ParameterEvents::describe(events);
    }
}

} // namespace
