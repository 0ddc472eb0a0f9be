/*
 * Tests the editor's drawn widgets through their public state and through pixels rendered from
 * test images. CKnob picks one frame of a strip picture from its value and sizes itself to that
 * frame. RFader maps its value to a thumb position, turns press, drag, release, wheel and
 * double-click into values, and reports them to an RFaderDelegate. FaderSpy records those reports,
 * and RFaderTest gives a 110-pixel fader with a 10-pixel thumb, so the thumb has 100 pixels of
 * travel. CPlayerKeyboard is checked for its key labels and for drawing with unusual ranges.
 */
#include "EditorTestImages.h"
#include "editor/CKnob.h"
#include "editor/CPlayerKeyboard.h"
#include "editor/RFader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using kovwin::test::numberedStrip;
using kovwin::test::render;
using kovwin::test::solidImage;

TEST(CKnob, VerticalStripShowsTheFrameForEachValue)
{
    CKnob knob;
    knob.setImage(numberedStrip(40, 40, 60, true));
    EXPECT_TRUE(knob.isVerticalStrip());
    EXPECT_EQ(knob.getNumFrames(), 60);
    EXPECT_EQ(knob.getBounds().getWidth(), 40);
    EXPECT_EQ(knob.getBounds().getHeight(), 40);

    const std::pair<double, int> cases[] = { { 0.0, 0 }, { 0.02, 0 }, { 0.5, 29 }, { 0.99, 58 }, { 1.0, 59 } };
    for (const auto& [value, frame] : cases)
    {
        knob.setValue(value, juce::dontSendNotification);
        EXPECT_EQ(knob.frameIndex(), frame) << value;
        // The frames of numberedStrip differ in red, so the red at the centre names the frame that
        // was drawn.
        EXPECT_EQ(render(knob).getPixelAt(20, 20).getRed(), frame) << "drawn frame at " << value;
    }
}

// With no frame count set, the count is the long side divided by the short side, so 2400 / 40
// gives 60. A count of 30 gives 80-pixel frames. The bounds keep their position and take the
// frame's size.
TEST(CKnob, StripGeometry)
{
    const struct
    {
        int width, height, framesSet;
        bool vertical;
        int frames, frameWidth, frameHeight;
    } cases[] = {
        { 2400, 40, 0, false, 60, 40, 40 }, // wider than tall: left to right
        { 40, 40, 0, true, 1, 40, 40 },     // square: one frame
        { 40, 2400, 0, true, 60, 40, 40 },  // setNumFrames(0) changes nothing
        { 40, 2400, 30, true, 30, 40, 80 },
        { 2400, 40, 30, false, 30, 80, 40 },
        { 0, 0, 0, true, 0, 0, 0 },         // no picture: nothing divides by a zero side
    };
    for (const auto& c : cases)
    {
        CKnob knob;
        knob.setBounds(5, 6, 50, 50);
        knob.setImage(c.width > 0 ? solidImage(c.width, c.height) : juce::Image());
        knob.setNumFrames(c.framesSet);
        EXPECT_EQ(knob.isVerticalStrip(), c.vertical) << c.width << "x" << c.height;
        EXPECT_EQ(knob.getNumFrames(), c.frames) << c.width << "x" << c.height;
        EXPECT_EQ(knob.getBounds(), juce::Rectangle<int>(5, 6, c.frameWidth, c.frameHeight))
            << c.width << "x" << c.height;
    }
}

TEST(CKnob, WithoutAPicturePaintsALightGreyBox)
{
    CKnob knob;
    knob.setImage({});
    knob.setSize(10, 10);
    EXPECT_EQ(render(knob).getPixelAt(5, 5), juce::Colour(0xffd3d3d3));
}

// Records each value report with its final flag, and counts drag starts and drag ends.
struct FaderSpy : RFaderDelegate
{
    void faderValueChanged(RFader* fader, bool final) override { calls.push_back({ fader->getValue(), final }); }
    void faderDragStarted(RFader*) override { ++dragsStarted; }
    void faderDragEnded(RFader*) override { ++dragsEnded; }
    std::vector<std::pair<float, bool>> calls;
    int dragsStarted = 0;
    int dragsEnded = 0;
};

class RFaderTest : public ::testing::Test
{
protected:
    RFaderTest()
    {
        // A 110-pixel fader with a 10-pixel thumb gives 100 pixels of travel.
        fader.setSize(20, 110);
        fader.setImage(solidImage(20, 10));
        fader.delegate = &spy;
    }

    RFader fader;
    FaderSpy spy;
};

// The value starts at 1, which puts the thumb at the top (y 0). Value 0 puts it at y 100, the
// length less the thumb.
TEST_F(RFaderTest, ThumbTravelsTheLengthLessTheThumb)
{
    EXPECT_EQ(fader.valueToY(), 0);
    EXPECT_EQ(render(fader).getPixelAt(10, 5), juce::Colours::red);
    fader.setValue(0.0f, true, false);
    EXPECT_EQ(fader.valueToY(), 100);
    const auto picture = render(fader);
    EXPECT_EQ(picture.getPixelAt(10, 105), juce::Colours::red);
    EXPECT_TRUE(picture.getPixelAt(10, 5).isTransparent());
    EXPECT_TRUE(spy.calls.empty()) << "setValue without notify tells nobody";
}

// A press at y 50 misses the thumb, which spans 0 to 10, so no drag starts. The release at y 50 of
// the 100 of travel sets 0.5 and sends one final report.
TEST_F(RFaderTest, ClickAwayFromTheThumbJumpsThereOnRelease)
{
    fader.pressAt(50);
    EXPECT_FALSE(fader.isDragging());
    fader.releaseAt(10, 50);
    EXPECT_FLOAT_EQ(fader.getValue(), 0.5f);
    ASSERT_EQ(spy.calls.size(), 1u);
    EXPECT_TRUE(spy.calls[0].second);
    EXPECT_EQ(spy.dragsStarted + spy.dragsEnded, 0) << "no drag of the thumb";
}

// A press inside the thumb starts a drag. dragBy measures from the press, not from the last step:
// an offset of 25 of 100 pixels gives 1 - 0.25 = 0.75.
TEST_F(RFaderTest, DraggingTheThumbReportsNonFinalSteps)
{
    fader.pressAt(5);
    EXPECT_TRUE(fader.isDragging());
    EXPECT_EQ(spy.dragsStarted, 1) << "the press starts the drag";
    fader.dragBy(10);
    fader.dragBy(25);
    EXPECT_FLOAT_EQ(fader.getValue(), 0.75f);
    ASSERT_EQ(spy.calls.size(), 2u);
    EXPECT_FALSE(spy.calls[1].second);
    EXPECT_EQ(spy.dragsEnded, 0);
    fader.releaseAt(10, 30);
    EXPECT_FALSE(fader.isDragging());
    EXPECT_FLOAT_EQ(fader.getValue(), 0.75f) << "releasing a drag does not jump";
    EXPECT_EQ(spy.calls.size(), 2u);
    EXPECT_EQ(spy.dragsEnded, 1) << "the release ends it";
}

// The wheel reports even when the value is clamped at 1. A double-click moves the value to 1, and
// when it is already there it neither moves nor reports.
TEST_F(RFaderTest, WheelAndDoubleClick)
{
    fader.wheel(0.0f, 0.1f);
    EXPECT_FLOAT_EQ(fader.getValue(), 1.0f) << "wheel up at the top stays at 1";
    ASSERT_EQ(spy.calls.size(), 1u) << "but still tells the delegate";

    fader.doubleClick();
    EXPECT_EQ(spy.calls.size(), 1u) << "double-click at 1 does nothing";

    fader.setVertical(false);
    fader.setValue(0.5f, true, false);
    // On the horizontal fader, an x delta of 0.0005 leaves y's 0.1 to be used (0.5 to 0.6). An x
    // delta of 0.2 is used itself (0.6 to 0.8).
    fader.wheel(0.0005f, 0.1f);
    EXPECT_NEAR(fader.getValue(), 0.6f, 1e-6f);
    fader.wheel(0.2f, 0.1f);
    EXPECT_NEAR(fader.getValue(), 0.8f, 1e-6f);

    fader.doubleClick();
    EXPECT_FLOAT_EQ(fader.getValue(), 1.0f);
    EXPECT_TRUE(spy.calls.back().second);
}

TEST_F(RFaderTest, DisabledFaderDrawsNothing)
{
    fader.setEnabled(false);
    EXPECT_TRUE(render(fader).getPixelAt(10, 5).isTransparent());
}

// With the thumb as large as the fader there is no travel. Gestures must then leave 0.3 untouched,
// and the conversions must not divide by zero.
TEST(RFader, WithoutTravelGesturesLeaveTheValueAlone)
{
    // The thumb fills the fader: no distance to move over.
    for (bool vertical : { true, false })
    {
        RFader fader;
        FaderSpy spy;
        fader.setVertical(vertical);
        fader.setSize(20, 10);
        fader.setImage(solidImage(20, 10));
        fader.delegate = &spy;
        fader.setValue(0.3f, true, false);

        fader.releaseAt(3, 3);
        fader.pressAt(0);
        fader.dragBy(4);
        fader.releaseAt(5, 5);
        EXPECT_FLOAT_EQ(fader.getValue(), 0.3f);
        EXPECT_TRUE(std::isfinite(fader.xToValue(3)) && std::isfinite(fader.yToValue(3)));
        EXPECT_TRUE(spy.calls.empty());
    }
}

TEST(RFader, IgnoresValuesThatAreNotFinite)
{
    RFader fader;
    FaderSpy spy;
    fader.delegate = &spy;
    fader.setValue(0.25f, true, true);
    for (float bad : { std::nanf(""), INFINITY, -INFINITY })
        fader.setValue(bad, true, true);
    fader.wheel(0.0f, std::nanf(""));
    EXPECT_FLOAT_EQ(fader.getValue(), 0.25f);
    EXPECT_EQ(spy.calls.size(), 1u);
}

// Note 60 is labelled C3 and note 0 is labelled C-2. Only C keys get text, and none at all once
// labels are off.
TEST(CPlayerKeyboard, LabelsOnlyTheCKeysWhenShown)
{
    juce::MidiKeyboardState state;
    CPlayerKeyboard keyboard(state);
    EXPECT_TRUE(keyboard.getShowLabels());
    EXPECT_EQ(keyboard.getWhiteNoteText(60), "C3");
    EXPECT_EQ(keyboard.getWhiteNoteText(0), "C-2");
    EXPECT_EQ(keyboard.getWhiteNoteText(36), "C1");
    for (int note : { 61, 62, 64, 71, 127 })
        EXPECT_TRUE(keyboard.getWhiteNoteText(note).isEmpty()) << note;

    keyboard.setShowLabels(false);
    EXPECT_TRUE(keyboard.getWhiteNoteText(60).isEmpty());
    EXPECT_EQ(keyboard.getOrientation(), juce::MidiKeyboardComponent::horizontalKeyboard);
}
} // namespace

namespace
{
TEST(CPlayerKeyboard, DrawsWithTheRangesALayoutCanGive)
{
    // A "4" of 40 without a comma gives the keys 40 to 0.
    juce::MidiKeyboardState state;
    for (const auto& [low, high] : { std::pair{ 36, 95 }, std::pair{ 40, 0 }, std::pair{ 60, 60 } })
    {
        CPlayerKeyboard keyboard(state);
        keyboard.setSize(574, 60);
        keyboard.setAvailableRange(low, high);
        // Reversed and single-key ranges still render at the full component size.
        EXPECT_EQ(kovwin::test::render(keyboard).getBounds(), juce::Rectangle<int>(574, 60)) << low << "," << high;
    }
}
} // namespace
