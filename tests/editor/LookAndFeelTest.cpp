/*
 * Compares CLookAndFeel with juce::LookAndFeel_V3. Four colour ids are changed and a sample of
 * others must be inherited unchanged. The popup menu font, the menu bar and toolbar backgrounds,
 * and the static createBaseColour are pinned. Combo box drawing is checked pixel by pixel through
 * a fixture whose colours are all distinct, so each pixel shows which part drew it. The last test
 * checks that CSharedLookAndFeel instances share one installed default look and feel, which is
 * removed only when the last instance is destroyed.
 */
#include "EditorTestImages.h"
#include "editor/CLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
// The loop compares each sampled id with a fresh LookAndFeel_V3, so overriding any of them fails
// here. std::hex prints the failing id in hex.
TEST(CLookAndFeel, SetsFourColoursOverTheVersionThreeDefaults)
{
    CLookAndFeel ours;
    juce::LookAndFeel_V3 base;
    EXPECT_EQ(ours.findColour(juce::TextButton::buttonColourId), juce::Colour(0xfffffafa));
    EXPECT_EQ(ours.findColour(juce::ScrollBar::thumbColourId), juce::Colour(0xffd3d3d3));
    EXPECT_EQ(ours.findColour(juce::ProgressBar::backgroundColourId), juce::Colour(0xff00ffff));
    EXPECT_EQ(ours.findColour(juce::ProgressBar::foregroundColourId), juce::Colour(0xff87ceeb));
    for (int id : { int(juce::ComboBox::backgroundColourId), int(juce::ComboBox::outlineColourId), int(juce::Label::textColourId),
                    int(juce::PopupMenu::backgroundColourId), int(juce::PopupMenu::highlightedBackgroundColourId),
                    int(juce::Slider::rotarySliderFillColourId), int(juce::TextButton::buttonOnColourId) })
        EXPECT_EQ(ours.findColour(id), base.findColour(id)) << std::hex << id;
}

// The menu bar is filled with 0xffd3d3d3 out to both corners whether or not the mouse is over it.
// The toolbar draws nothing, so a pixel of the cleared image stays transparent.
TEST(CLookAndFeel, MenusAndToolbars)
{
    CLookAndFeel lookAndFeel;
    const auto font = lookAndFeel.getPopupMenuFont();
    EXPECT_EQ(font.getHeight(), 15.0f);
    EXPECT_EQ(font.getStyleFlags(), int(juce::Font::plain));

    juce::MenuBarComponent bar;
    juce::Toolbar toolbar;
    for (bool mouseOver : { false, true })
    {
        juce::Image image(juce::Image::ARGB, 40, 20, true);
        juce::Graphics g(image);
        lookAndFeel.drawMenuBarBackground(g, 40, 20, mouseOver, bar);
        EXPECT_EQ(image.getPixelAt(0, 0), juce::Colour(0xffd3d3d3));
        EXPECT_EQ(image.getPixelAt(39, 19), juce::Colour(0xffd3d3d3));
    }
    juce::Image image(juce::Image::ARGB, 40, 20, true);
    juce::Graphics g(image);
    lookAndFeel.paintToolbarBackground(g, 40, 20, toolbar);
    EXPECT_TRUE(image.getPixelAt(20, 10).isTransparent()) << "toolbars show what lies behind them";
}

// With focus, saturation is multiplied by 1.3; without it, by 0.9. Pressing then contrasts that
// result by 0.2, as the unfocused pressed case shows.
TEST(CLookAndFeel, BaseColourFollowsFocusAndPress)
{
    const juce::Colour colour(0xff6080c0);
    EXPECT_EQ(CLookAndFeel::createBaseColour(colour, true, false), colour.withMultipliedSaturation(1.3f));
    EXPECT_EQ(CLookAndFeel::createBaseColour(colour, false, false), colour.withMultipliedSaturation(0.9f));
    EXPECT_EQ(CLookAndFeel::createBaseColour(colour, false, true),
              colour.withMultipliedSaturation(0.9f).contrasting(0.2f));
}

// A combo box 100 x 24 with its button in the right 24 pixels, drawn on
// white so that transparency shows.
juce::Image drawCombo(CLookAndFeel& lookAndFeel, juce::ComboBox& box)
{
    juce::Image image(juce::Image::ARGB, 100, 24, true);
    juce::Graphics g(image);
    g.fillAll(juce::Colours::white);
    lookAndFeel.drawComboBox(g, 100, 24, false, 76, 0, 24, 24, box);
    return image;
}

// The background, outline and arrow colours all differ, so a pixel read names the part that drew
// it. The button colour starts transparent, and each test may replace it.
class ComboDrawing : public ::testing::Test
{
protected:
    ComboDrawing()
    {
        box.setSize(100, 24);
        box.setColour(juce::ComboBox::backgroundColourId, background);
        box.setColour(juce::ComboBox::outlineColourId, outline);
        box.setColour(juce::ComboBox::arrowColourId, arrow);
        box.setColour(juce::ComboBox::buttonColourId, juce::Colours::transparentBlack);
    }

    // Button centre lies between the two arrows; (88, 4) is inside the
    // button but outside the arrows, where only a lozenge would draw.
    static constexpr int buttonX = 82, buttonY = 3;
    const juce::Colour background{ 0xff204060 };
    const juce::Colour outline{ 0xffff0000 };
    const juce::Colour arrow{ 0xff00ff00 };
    CLookAndFeel lookAndFeel;
    juce::ComboBox box;
};

// The outline is only at x 0 and x 1 is already background, so the outline is one pixel wide. The
// arrows sit at column 88, rows 8 and 16.
TEST_F(ComboDrawing, TransparentButtonColourDrawsOnlyTheArrows)
{
    const auto image = drawCombo(lookAndFeel, box);
    EXPECT_EQ(image.getPixelAt(30, 12), background);
    EXPECT_EQ(image.getPixelAt(0, 12), outline);
    EXPECT_EQ(image.getPixelAt(1, 12), background) << "one-pixel outline without focus";
    EXPECT_EQ(image.getPixelAt(buttonX, buttonY), background) << "no lozenge";
    EXPECT_EQ(image.getPixelAt(88, 8), arrow) << "upper arrow";
    EXPECT_EQ(image.getPixelAt(88, 16), arrow) << "lower arrow";
}

// With an opaque blue button and the box disabled, the arrow pixel no longer shows the arrow
// colour and the lozenge does draw. At (90, 12) the disabled pixel's blue still differs from the
// background, but by less than the enabled pixel's does.
TEST_F(ComboDrawing, DisabledBoxHasAHalfTransparentLozengeAndNoArrows)
{
    box.setColour(juce::ComboBox::buttonColourId, juce::Colour(0xff0000ff));
    box.setEnabled(false);
    const auto image = drawCombo(lookAndFeel, box);
    EXPECT_NE(image.getPixelAt(88, 8), arrow);
    EXPECT_NE(image.getPixelAt(buttonX, buttonY), background) << "the lozenge is drawn";

    box.setEnabled(true);
    const auto enabled = drawCombo(lookAndFeel, box);
    // The lozenge blends more of the background through when disabled.
    const auto disabledPixel = image.getPixelAt(90, 12);
    const auto enabledPixel = enabled.getPixelAt(90, 12);
    EXPECT_GT(disabledPixel.getBlue(), 0);
    EXPECT_GT(std::abs(int(disabledPixel.getBlue()) - int(background.getBlue())),
              0);
    EXPECT_LT(std::abs(int(disabledPixel.getBlue()) - int(background.getBlue())),
              std::abs(int(enabledPixel.getBlue()) - int(background.getBlue())));
}

// The first instance installs its CLookAndFeel as JUCE's default, and the second returns the same
// object. Destroying the first keeps it installed for the second. Once the last instance is gone,
// the default is no longer a CLookAndFeel.
TEST(CSharedLookAndFeel, OneLookAndFeelServesEveryInstanceUntilTheLastLeaves)
{
    auto first = std::make_unique<CSharedLookAndFeel>();
    auto* installed = &juce::LookAndFeel::getDefaultLookAndFeel();
    EXPECT_EQ(installed, static_cast<juce::LookAndFeel*>(&first->get()));
    {
        CSharedLookAndFeel second;
        EXPECT_EQ(&second.get(), &first->get());
        first.reset();
        EXPECT_EQ(&juce::LookAndFeel::getDefaultLookAndFeel(), static_cast<juce::LookAndFeel*>(&second.get()))
            << "the instance that installed it left; the others keep it";
    }
    EXPECT_EQ(dynamic_cast<CLookAndFeel*>(&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
}
} // namespace
