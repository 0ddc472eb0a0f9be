/*
 * Exercises CLoadingComponent, an overlay that stacks a CSpinner, a hint label and a progress bar,
 * and the CSpinner on its own. The overlay tests pin the widget bounds for one size. They check
 * that setBackgroundColour derives contrasting hint and bar colours from the tint, and that showIn
 * fills the parent and brings the overlay to the front each time while hide leaves it attached.
 * The spinner tests call timerCallback directly, so stepping needs no running timer, and then read
 * the angles, petal path and index.
 */
#include "EditorTestImages.h"
#include "editor/CLoadingComponent.h"

#include <gtest/gtest.h>

namespace
{
// The widgets are stacked with 10-pixel gaps: 62 + 50 + 10 = 122 and 122 + 50 + 10 = 182. The
// spinner is centred horizontally at (600 - 50) / 2 = 275, and the bar is inset 50 on each side,
// leaving 500 pixels.
TEST(CLoadingComponent, LaysOutSpinnerHintAndBar)
{
    CLoadingComponent overlay;
    overlay.setSize(600, 250);
    EXPECT_EQ(overlay.getSpinner().getBounds(), juce::Rectangle<int>(275, 62, 50, 50));
    EXPECT_EQ(overlay.getHintLabel().getBounds(), juce::Rectangle<int>(0, 122, 600, 50));
    EXPECT_EQ(overlay.getProgressBar().getBounds(), juce::Rectangle<int>(50, 182, 500, 25));
}

// A progress of -1 marks the indeterminate state. The hint and bar colours are unset, so they come
// from the look and feel until a tint is applied. The overlay is not opaque, so its background's
// alpha decides what shows through.
TEST(CLoadingComponent, StartsIndeterminateInLightGreyWithTheLookAndFeelsColours)
{
    CLoadingComponent overlay;
    EXPECT_EQ(overlay.progress, -1.0);
    EXPECT_EQ(overlay.getBackgroundColour(), juce::Colour(0xffd3d3d3));
    EXPECT_FALSE(overlay.isOpaque());
    EXPECT_EQ(overlay.getHintLabel().getText(), "Please wait...");
    EXPECT_EQ(overlay.getHintLabel().getName(), "Hint");
    EXPECT_EQ(overlay.getHintLabel().getJustificationType(), juce::Justification(juce::Justification::centred));
    EXPECT_FALSE(overlay.getHintLabel().isColourSpecified(juce::Label::textColourId));
    EXPECT_FALSE(overlay.getProgressBar().isColourSpecified(juce::ProgressBar::foregroundColourId));
    EXPECT_TRUE(overlay.getSpinner().isVisible());
}

// One dark and one light tint. The hint contrasts by 0.7 and the bar's foreground by 0.5, and the
// bar's background is the tint itself. On the dark tint both derived colours come out brighter; on
// the light tint both come out darker.
TEST(CLoadingComponent, TintGivesContrastingHintAndBar)
{
    for (const juce::Colour tint : { juce::Colour(0xff101820), juce::Colour(0xfff0f0e0) })
    {
        CLoadingComponent overlay;
        overlay.setBackgroundColour(tint);
        const auto hint = overlay.getHintLabel().findColour(juce::Label::textColourId);
        const auto bar = overlay.getProgressBar().findColour(juce::ProgressBar::foregroundColourId);
        EXPECT_EQ(hint, tint.contrasting(0.7f));
        EXPECT_EQ(bar, tint.contrasting(0.5f));
        EXPECT_EQ(overlay.getProgressBar().findColour(juce::ProgressBar::backgroundColourId), tint);
        const bool dark = tint.getPerceivedBrightness() < 0.5f;
        EXPECT_EQ(hint.getPerceivedBrightness() > tint.getPerceivedBrightness(), dark);
        EXPECT_EQ(bar.getPerceivedBrightness() > tint.getPerceivedBrightness(), dark);
    }
}

// The band from y 0 to 60 ends just above the spinner at y 62, so any pixel there would come from
// the background fill. With a fully transparent tint none may appear, yet the hint row must still
// have pixels.
TEST(CLoadingComponent, TransparentTintLeavesOnlyTheWidgetsVisible)
{
    CLoadingComponent overlay;
    overlay.setSize(600, 250);
    overlay.setBackgroundColour(juce::Colours::transparentBlack);
    const auto picture = kovwin::test::render(overlay);
    auto drawnIn = [&picture](juce::Rectangle<int> area) {
        int drawn = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                drawn += picture.getPixelAt(x, y).isTransparent() ? 0 : 1;
        return drawn;
    };
    EXPECT_EQ(drawnIn({ 0, 0, 600, 60 }), 0) << "no fill above the spinner";
    EXPECT_GT(drawnIn({ 0, 122, 600, 50 }), 0) << "the hint still draws";
}

// showIn sizes the overlay to the parent (320 x 200) and makes it the last child, which JUCE
// paints on top. Calling showIn again after another child was re-added restores that position.
TEST(CLoadingComponent, ShowsInFrontOfItsParentAndHidesInPlace)
{
    juce::Component parent;
    parent.setSize(320, 200);
    juce::Component panel;
    parent.addAndMakeVisible(panel);
    CLoadingComponent overlay;
    overlay.showIn(parent);
    EXPECT_TRUE(overlay.isVisible());
    EXPECT_EQ(parent.getIndexOfChildComponent(&overlay), parent.getNumChildComponents() - 1);
    EXPECT_EQ(overlay.getBounds(), juce::Rectangle<int>(320, 200));
    parent.addAndMakeVisible(panel); // a later child comes in front...
    overlay.showIn(parent);          // ...until the overlay shows again
    EXPECT_EQ(parent.getIndexOfChildComponent(&overlay), parent.getNumChildComponents() - 1);
    overlay.hide();
    EXPECT_FALSE(overlay.isVisible());
    EXPECT_EQ(overlay.getParentComponent(), &parent);
    parent.removeAllChildren();
}

// The angles step by about one twelfth (0.0833), and the thirteenth lands near 0.9996 rather than
// exactly 1.
TEST(CSpinner, ThirteenAnglesFallJustShortOfAFullTurn)
{
    CSpinner spinner;
    const auto& angles = spinner.getAngles();
    ASSERT_EQ(angles.size(), 13);
    EXPECT_EQ(angles[0], 0.0f);
    EXPECT_NEAR(angles[1], 0.0833f, 1e-6f);
    EXPECT_NEAR(angles[12], 0.9996f, 1e-4f);
}

// The path is read after a render. For a 50-pixel spinner the petal is 50/11 wide and 50/3.8 tall,
// centred horizontally, with its bottom on the bottom edge. Petal 3 of the twelve is turned a
// quarter turn, so its bounds swap width and height.
TEST(CSpinner, PetalGeometryFollowsTheSize)
{
    CSpinner spinner;
    spinner.setSize(50, 50);
    kovwin::test::render(spinner);
    const auto petal = spinner.getPetalPath().getBounds();
    EXPECT_NEAR(petal.getWidth(), 50.0f / 11.0f, 1e-3f);
    EXPECT_NEAR(petal.getHeight(), 50.0f / 3.8f, 1e-3f);
    EXPECT_NEAR(petal.getX(), 25.0f - 25.0f / 11.0f, 1e-3f);
    EXPECT_NEAR(petal.getBottom(), 50.0f, 1e-3f);
    const auto pivot = spinner.rotationPivot();
    EXPECT_NEAR(pivot.x, 25.0f, 1e-4f);
    EXPECT_NEAR(pivot.y, 24.88f, 1e-2f);

    // Petal 3 is a quarter turn about the pivot.
    const auto turned = spinner.getPetalPath().getBoundsTransformed(spinner.petalTransform(3));
    EXPECT_NEAR(turned.getHeight(), petal.getWidth(), 0.1f);
    EXPECT_NEAR(turned.getWidth(), petal.getHeight(), 0.1f);
}

// Fourteen steps show the index running 1 to 12 and wrapping back to 1, never back to 0. No child
// components remain after any step.
TEST(CSpinner, SteppingPetalVisitsTheTwelvePositionsInTurn)
{
    CSpinner spinner;
    spinner.setSize(50, 50);
    std::vector<int> visited;
    for (int i = 0; i < 14; ++i)
    {
        spinner.timerCallback();
        visited.push_back(spinner.getIndex());
    }
    EXPECT_EQ(visited, (std::vector<int>{ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1, 2 }));
    EXPECT_EQ(spinner.getNumChildComponents(), 0) << "each stepping petal is gone at once";
}

// isStepping follows visibility alone: a new spinner is not stepping until setVisible(true), and
// it stops again when hidden.
TEST(CSpinner, StepsOnlyWhileVisible)
{
    CSpinner spinner;
    EXPECT_FALSE(spinner.isStepping()) << "not shown yet";
    spinner.setVisible(true);
    EXPECT_TRUE(spinner.isStepping());
    spinner.setVisible(false);
    EXPECT_FALSE(spinner.isStepping());
}
} // namespace
