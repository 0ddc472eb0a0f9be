/*
 * Tests RLevelMeter, RVUMeter and the shared RLevelMeterDriver, whose timerCallback moves every
 * live meter at once. tick calls that callback by hand, so the level after N ticks is exact and no
 * 50 ms timer is awaited. A meter starts at 0 dB, falls 1 dB per tick until just below its
 * minimum, and setLevel only raises it. Horizontal meters light a width, vertical ones leave an
 * unlit height at the top, fade mode sets alpha, and RVUMeter picks a frame from a vertical strip.
 * The driver test expects no meters alive at its start, so every other test must let its meters go
 * out of scope.
 */
#include "EditorTestImages.h"
#include "editor/RLevelMeter.h"
#include "editor/RLevelMeterDriver.h"
#include "editor/RVUMeter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using kovwin::test::numberedStrip;
using kovwin::test::render;
using kovwin::test::solidImage;

// Each call advances every meter alive at that moment, not only the one a test is looking at.
void tick(int times)
{
    for (int i = 0; i < times; ++i)
        RLevelMeterDriver::getInstance()->timerCallback();
}

// The level is -30 after 30 ticks, takes one more step to -31, and then stays there.
TEST(RLevelMeter, StartsFullThenFallsOneDecibelPerTickUntilBelowItsMinimum)
{
    RLevelMeter meter(solidImage(10, 100));
    EXPECT_EQ(meter.getLevel(), 0.0f);
    EXPECT_EQ(meter.getBounds(), juce::Rectangle<int>(10, 100));
    tick(30);
    EXPECT_EQ(meter.getLevel(), -30.0f);
    tick(1);
    EXPECT_EQ(meter.getLevel(), -31.0f);
    tick(5);
    EXPECT_EQ(meter.getLevel(), -31.0f) << "rests once below the minimum";
}

// After 5 ticks the level is -5, so setLevel(-10) is ignored and -3 is accepted. Gain 0.5 gives
// 20·log10(0.5) ≈ -6.02 dB. Zero, negative and NaN gains leave the level as it was. The deep meter
// sits at -190 after 190 ticks; gain 1e-9 would be -180 dB, yet the level lands on kSilenceDb.
TEST(RLevelMeter, LevelsOnlyRise)
{
    RLevelMeter meter(solidImage(10, 100));
    tick(5);
    meter.setLevel(-10.0f);
    EXPECT_EQ(meter.getLevel(), -5.0f);
    meter.setLevel(-3.0f);
    EXPECT_EQ(meter.getLevel(), -3.0f);

    meter.setLevelFromGain(1.0f);
    EXPECT_EQ(meter.getLevel(), 0.0f);

    RLevelMeter low(solidImage(10, 100));
    tick(31);
    low.setLevelFromGain(0.5f);
    EXPECT_NEAR(low.getLevel(), -6.02f, 0.01f);
    for (float silence : { 0.0f, -1.0f, std::nanf("") })
    {
        low.setLevelFromGain(silence);
        EXPECT_NEAR(low.getLevel(), -6.02f, 0.01f) << silence;
    }

    // A gain below silence reads as silence: a meter whose scale reaches
    // further down is lifted to the floor, not to the gain's own level.
    RLevelMeter deep(solidImage(10, 100));
    deep.setMinimum(-200.0f);
    tick(190);
    deep.setLevelFromGain(1e-9f);
    EXPECT_EQ(deep.getLevel(), RLevelMeter::kSilenceDb);
}

// -15 dB is halfway across the -30 to 0 range, so 50 of 100 pixels are lit, or 50 left unlit from
// the top. The renders show the horizontal meter lit from the left up to column 49 and the
// vertical meter lit from the bottom up from row 50. In fade mode -15 gives an opacity of 0.5.
TEST(RLevelMeter, LitPartFollowsTheLevel)
{
    RLevelMeter horizontal(solidImage(100, 10));
    RLevelMeter vertical(solidImage(10, 100));
    EXPECT_TRUE(horizontal.isHorizontal());
    EXPECT_FALSE(vertical.isHorizontal());

    EXPECT_EQ(horizontal.litWidth(-15.0f), 50);
    EXPECT_EQ(vertical.unlitHeight(-15.0f), 50);
    EXPECT_EQ(horizontal.litWidth(6.0f), 100) << "stays full above the maximum";
    EXPECT_EQ(vertical.unlitHeight(6.0f), 20) << "reads the distance from 0 dB";
    EXPECT_EQ(horizontal.litWidth(-30.0f), 0);
    EXPECT_EQ(vertical.unlitHeight(-30.0f), 100);

    tick(15);
    const auto lit = render(horizontal);
    EXPECT_EQ(lit.getPixelAt(49, 5), juce::Colours::red);
    EXPECT_TRUE(lit.getPixelAt(50, 5).isTransparent());
    const auto rising = render(vertical);
    EXPECT_TRUE(rising.getPixelAt(5, 49).isTransparent());
    EXPECT_EQ(rising.getPixelAt(5, 50), juce::Colours::red);

    RLevelMeter fading(solidImage(10, 10));
    fading.setFadeMode(true);
    tick(15);
    EXPECT_EQ(fading.getLevel(), -15.0f);
    EXPECT_FLOAT_EQ(fading.fadeOpacity(), 0.5f);
    EXPECT_NEAR(render(fading).getPixelAt(5, 5).getFloatAlpha(), 0.5f, 0.01f);
}

// A maximum not above the minimum is ignored, so the maximum keeps its 0 dB default. An RVUMeter
// accepts -40 to 3.
TEST(RLevelMeter, RangeLimits)
{
    RLevelMeter meter(solidImage(100, 10));
    meter.setMinimum(10.0f);
    meter.setMaximum(20.0f);
    EXPECT_EQ(meter.getMaximum(), 0.0f) << "ignored: the maximum is not above the minimum";

    RVUMeter vu(solidImage(100, 6000));
    vu.setMinimum(-40.0f);
    vu.setMaximum(3.0f);
    EXPECT_EQ(vu.getMinimum(), -40.0f);
    EXPECT_EQ(vu.getMaximum(), 3.0f);
}

// A minimum of 0 against a maximum of 0 leaves a range of zero width. Every result must stay
// inside the image and the opacity must be finite, and the render must not fail. Only the vertical
// meter uses fade mode, so that path is covered too.
TEST(RLevelMeter, ZeroWidthRangeDrawsWithoutDividingByZero)
{
    RLevelMeter horizontal(solidImage(100, 10));
    RLevelMeter vertical(solidImage(10, 100));
    RVUMeter vu(solidImage(100, 6000));
    for (RLevelMeter* meter : { &horizontal, &vertical, static_cast<RLevelMeter*>(&vu) })
    {
        meter->setMinimum(0.0f);
        meter->setFadeMode(meter == &vertical);
        for (float level : { 0.0f, -10.0f })
        {
            EXPECT_GE(meter->litWidth(level), 0);
            EXPECT_LE(meter->litWidth(level), meter->getImage().getWidth());
            EXPECT_GE(meter->unlitHeight(level), 0);
            EXPECT_LE(meter->unlitHeight(level), meter->getImage().getHeight());
            EXPECT_TRUE(std::isfinite(meter->fadeOpacity()));
        }
        render(*meter);
    }
    EXPECT_GE(vu.frameIndex(), 0);
    EXPECT_LT(vu.frameIndex(), 60);
}

// The strip's red channel holds each frame's number. With the default range of -20 to 0, 0 dB
// shows the last frame (59). -10 dB is halfway, and half of 59 is 29.5, shown as frame 29. -20 dB
// and anything below show frame 0.
TEST(RVUMeter, ShowsTheFrameForTheLevel)
{
    RVUMeter vu(numberedStrip(100, 100, 60, true));
    EXPECT_EQ(vu.getNumFrames(), 60);
    EXPECT_EQ(vu.getBounds(), juce::Rectangle<int>(100, 100));
    EXPECT_EQ(vu.getMinimum(), -20.0f);

    const std::pair<int, int> cases[] = { { 0, 59 }, { 10, 29 }, { 20, 0 }, { 40, 0 } };
    int ticked = 0;
    for (const auto& [fall, frame] : cases)
    {
        tick(fall - ticked);
        ticked = fall;
        EXPECT_EQ(vu.frameIndex(), frame) << -fall << " dB";
        EXPECT_EQ(render(vu).getPixelAt(50, 50).getRed(), frame) << -fall << " dB";
    }
}

// 6000 rows make 60 frames of 100 rows. A request for 1 frame is ignored, and 30 frames gives
// frames 200 rows tall. 6001 is more frames than rows and is refused. A picture wider than tall,
// or an empty image, holds a single frame; the empty image has zero bounds and draws nothing.
TEST(RVUMeter, FrameCounts)
{
    RVUMeter vu(solidImage(100, 6000));
    vu.setNumFrames(1);
    EXPECT_EQ(vu.getNumFrames(), 60);
    vu.setNumFrames(30);
    EXPECT_EQ(vu.getNumFrames(), 30);
    EXPECT_EQ(vu.getBounds(), juce::Rectangle<int>(100, 200));
    vu.setNumFrames(6001);
    EXPECT_EQ(vu.getNumFrames(), 30) << "more frames than rows is ignored";

    // A picture wider than tall still holds one frame.
    RVUMeter wide(solidImage(200, 100));
    EXPECT_EQ(wide.getNumFrames(), 1);
    EXPECT_EQ(wide.frameIndex(), 0);
    EXPECT_EQ(render(wide).getPixelAt(10, 10), juce::Colours::red);

    RVUMeter empty{ juce::Image() };
    EXPECT_EQ(empty.getNumFrames(), 1);
    EXPECT_EQ(empty.getBounds(), juce::Rectangle<int>());
    empty.setSize(10, 10);
    EXPECT_TRUE(render(empty).getPixelAt(5, 5).isTransparent());
}

// The timer starts with the first meter at a 50 ms interval and keeps running while any meter
// remains. It stops when the last one is destroyed and starts again for a new one.
TEST(RLevelMeterDriver, RunsExactlyWhileMetersExist)
{
    auto* driver = RLevelMeterDriver::getInstance();
    ASSERT_EQ(driver->getNumMeters(), 0);
    EXPECT_FALSE(driver->isTimerRunning());
    {
        auto first = std::make_unique<RLevelMeter>(solidImage(2, 14));
        EXPECT_TRUE(driver->isTimerRunning());
        EXPECT_EQ(driver->getTimerInterval(), 50);
        auto second = std::make_unique<RVUMeter>(solidImage(100, 6000));
        EXPECT_EQ(driver->getNumMeters(), 2);
        first.reset();
        EXPECT_TRUE(driver->isTimerRunning());
    }
    EXPECT_FALSE(driver->isTimerRunning());
    RLevelMeter again(solidImage(2, 14));
    EXPECT_TRUE(driver->isTimerRunning());
}
} // namespace
