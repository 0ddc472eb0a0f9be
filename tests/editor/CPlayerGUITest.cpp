// The player panel built from a layout: what it creates, in which order,
// which images it keeps, and what it reports for layouts it cannot build.
#include "EditorTestImages.h"
#include "data/engine/DefaultPlayerLayout.h"
#include "editor/CKnob.h"
#include "editor/CPlayerGUI.h"
#include "editor/RVUMeter.h"

#include <gtest/gtest.h>

namespace
{

// A layout image element: the picture as PNG in the layout's base-64 form.
std::string imageElement(const std::string& name, const juce::Image& image)
{
    // Writes the image as PNG bytes and wraps their base-64 text in an element named by the given
    // number. Controls in the test layouts refer to a picture by that name, as the fader's
    // attribute 1 does.
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream(image, png);
    return "<" + name + ">" + png.getMemoryBlock().toBase64Encoding().toStdString() + "</" + name + ">";
}

// Builds a panel from layout text and records every alert it raises as "title: text". The alert
// handler captures this object's address, so alerts are only gathered while the instance stays
// where it was built.
struct BuiltPanel
{
    juce::StringArray alerts;
    std::unique_ptr<CPlayerGUI> panel;

    BuiltPanel(const std::string& layoutText, std::uint32_t colour = 0)
    {
        auto description = std::make_shared<PanelDescription>();
        description->layoutXml = layoutText;
        description->colour = colour;
        // showAlert is assigned after construction and before loadLayout, so errors raised while
        // loading reach alerts.
        panel = std::make_unique<CPlayerGUI>(CPlayerListeners {});
        panel->showAlert = [this](const juce::String& title, const juce::String& text) {
            alerts.add(title + ": " + text);
        };
        panel->loadLayout(description);
    }
};

TEST(CPlayerGUI, BuildsTheDefaultLayoutInDocumentOrder)
{
    // The text is built from pointer and length, so it holds exactly kDefaultPlayerLayoutLength
    // characters.
    BuiltPanel built(std::string(kDefaultPlayerLayout, kDefaultPlayerLayoutLength));
    auto& panel = *built.panel;
    EXPECT_EQ(panel.getWidth(), 593);
    EXPECT_EQ(panel.getHeight(), 242);
    EXPECT_TRUE(built.alerts.isEmpty());
    // allControls keeps the order in which the layout names its controls: two labels, a keyboard,
    // six knobs, an image button and two meters. The typed arrays hold the same pointers.
    ASSERT_EQ(panel.allControls.size(), 12);
    EXPECT_EQ(panel.allControls[0], panel.labels[0]);
    EXPECT_EQ(panel.allControls[1], panel.labels[1]);
    EXPECT_EQ(panel.allControls[2], panel.keyboards[0]);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(panel.allControls[3 + i], panel.knobs[i]);
        // The default layout's knobs come out as plain sliders, not as the CKnob subclass.
        EXPECT_EQ(dynamic_cast<CKnob*>(panel.knobs[i]), nullptr) << "plain rotary slider " << i;
    }
    EXPECT_NE(dynamic_cast<juce::ImageButton*>(panel.allControls[9]), nullptr);
    EXPECT_EQ(panel.allControls[10], panel.meters[0]);
    EXPECT_EQ(panel.allControls[11], panel.meters[1]);
    // images stays empty for the default layout while backgroundImage is set, so the background is
    // not counted as a control image.
    EXPECT_TRUE(panel.images.isEmpty());
    EXPECT_TRUE(panel.backgroundImage.isValid());
    EXPECT_EQ(panel.labels[0]->findColour(juce::Label::textColourId), juce::Colours::white);
    EXPECT_EQ(panel.knobs[0]->findColour(juce::Slider::rotarySliderOutlineColourId), juce::Colour(0x66dfc4c4u));
    EXPECT_EQ(panel.keyboards[0]->getRangeStart(), 36);
    EXPECT_EQ(panel.keyboards[0]->getRangeEnd(), 95);
}

TEST(CPlayerGUI, ReportsLayoutsItCannotBuild)
{
    struct Case
    {
        std::string layout;
        const char* alert;
    };
    // An empty text fails XML parsing, and a root that is not a player element yields the
    // no-player alert. Either way exactly one alert is raised, no control is built and the width
    // stays 0.
    const Case cases[] = {
        { "", "Layout XML Format Error: " },
        { "<players width=\"10\"/>", "Wendrel: No Player Node found" },
    };
    for (const auto& c : cases)
    {
        BuiltPanel built(c.layout);
        ASSERT_EQ(built.alerts.size(), 1) << c.layout;
        EXPECT_TRUE(built.alerts[0].startsWith(c.alert)) << built.alerts[0];
        EXPECT_TRUE(built.panel->allControls.isEmpty());
        EXPECT_EQ(built.panel->getWidth(), 0);
    }
    // The root name is matched regardless of case, so PLAYER builds and its Label child becomes a
    // label.
    BuiltPanel upper("<PLAYER width=\"10\" height=\"20\"><Label/></PLAYER>");
    EXPECT_TRUE(upper.alerts.isEmpty());
    EXPECT_EQ(upper.panel->labels.size(), 1);
}

TEST(CPlayerGUI, KeepsOnlyImagesThatControlsUse)
{
    // Two pictures are defined but only picture 2 is named by a control, the fader's attribute 1,
    // so only that 6 x 6 picture is kept.
    const auto layoutText = "<Player><Images>" + imageElement("1", kovwin::test::solidImage(4, 4)) +
                            imageElement("2", kovwin::test::solidImage(6, 6)) +
                            "</Images><fader 1=\"2\"/></Player>";
    BuiltPanel built(layoutText);
    ASSERT_EQ(built.panel->images.size(), 1);
    EXPECT_EQ(built.panel->images[0].getWidth(), 6);
}

TEST(CPlayerGUI, ImageButtonsShowTheHalvesOfTheirPicture)
{
    juce::Image picture(juce::Image::ARGB, 60, 30, true);
    picture.clear({ 0, 0, 30, 30 }, juce::Colours::red);
    picture.clear({ 30, 0, 30, 30 }, juce::Colours::blue);
    // The 60 x 30 picture is red on its left half and blue on its right; the button splits it down
    // the middle into a 30-wide normal image and a 30-wide down image.
    BuiltPanel built("<Player><Images>" + imageElement("3", picture) + "</Images><Button 1=\"3\" 2=\"10\"/></Player>");
    auto* button = dynamic_cast<juce::ImageButton*>(built.panel->buttons[0]);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getBounds(), juce::Rectangle<int>(0, 0, 50, 50));
    const auto normal = button->getNormalImage();
    const auto down = button->getDownImage();
    ASSERT_EQ(normal.getWidth(), 30);
    ASSERT_EQ(down.getWidth(), 30);
    EXPECT_EQ(normal.getPixelAt(5, 5), juce::Colours::red);
    EXPECT_EQ(down.getPixelAt(5, 5), juce::Colours::blue);
}

TEST(CPlayerGUI, CombosListTheItemsOfTheirControlId)
{
    // Control id 5 gets four items with ids 1 to 4 and no selection, which reads as 0. Ids 8 and
    // -5 leave their combos empty.
    BuiltPanel built("<Player><Combo 2=\"5\"/><Combo 2=\"8\"/><Combo 2=\"-5\"/></Player>");
    auto& combos = built.panel->combos;
    ASSERT_EQ(combos.size(), 3);
    ASSERT_EQ(combos[0]->getNumItems(), 4);
    const char* expected[] = { "None", "Pitch", "Expression", "Pan" };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(combos[0]->getItemText(i), expected[i]);
        EXPECT_EQ(combos[0]->getItemId(i), i + 1);
    }
    EXPECT_EQ(combos[0]->getSelectedId(), 0);
    EXPECT_EQ(combos[1]->getNumItems(), 0);
    EXPECT_EQ(combos[2]->getNumItems(), 0);
}

// The keyboard asserts on keys and channels out of range: they are limited
// before it sees them.
TEST(CPlayerGUI, LimitsKeyboardRangeAndChannel)
{
    // The first keyboard's channel 20 is limited to 16, with its range running 0 to 40. The
    // second's range -5,300 is clamped to 0 to 127, and its channel 0 is raised to 1.
    BuiltPanel built("<Player><keyboard 4=\"40\" 2=\"20\"/><keyboard 4=\"-5,300\" 2=\"0\"/></Player>");
    auto& keyboards = built.panel->keyboards;
    ASSERT_EQ(keyboards.size(), 2);
    EXPECT_EQ(keyboards[0]->getRangeStart(), 0);
    EXPECT_EQ(keyboards[0]->getRangeEnd(), 40);
    EXPECT_EQ(keyboards[0]->getMidiChannel(), 16);
    EXPECT_EQ(keyboards[1]->getRangeStart(), 0);
    EXPECT_EQ(keyboards[1]->getRangeEnd(), 127);
    EXPECT_EQ(keyboards[1]->getMidiChannel(), 1);
}

TEST(CPlayerGUI, InstrumentColourTintsPopupMenusUnlessTransparent)
{
    // The tint is written into the shared default LookAndFeel, so both colours are saved here and
    // restored at the end to keep other tests unaffected.
    auto& defaults = juce::LookAndFeel::getDefaultLookAndFeel();
    const auto before = defaults.findColour(juce::PopupMenu::highlightedBackgroundColourId);
    const auto textBefore = defaults.findColour(juce::PopupMenu::highlightedTextColourId);
    // A colour with zero alpha leaves the menu colours untouched; the opaque colour below sets the
    // highlight and switches the highlighted text to white.
    BuiltPanel transparent("<Player/>", 0x00000080);
    EXPECT_EQ(defaults.findColour(juce::PopupMenu::highlightedBackgroundColourId), before);
    BuiltPanel blue("<Player/>", 0xff000080u);
    EXPECT_EQ(defaults.findColour(juce::PopupMenu::highlightedBackgroundColourId), juce::Colour(0xff000080u));
    EXPECT_EQ(defaults.findColour(juce::PopupMenu::highlightedTextColourId), juce::Colours::white);
    defaults.setColour(juce::PopupMenu::highlightedBackgroundColourId, before);
    defaults.setColour(juce::PopupMenu::highlightedTextColourId, textBefore);
}

} // namespace
