/*
 * Checks the images embedded as byte arrays for the editor's default look. Each must be a
 * non-interlaced 8-bit RGBA PNG of a fixed size, and both JUCE's loader and the layout decoder
 * must open it at those bounds. A table pairs each array with its expected width and height. The
 * second test picks entries from that table by position, so reordering it changes which image each
 * design check examines.
 */
#include "data/editor/BuiltInImages.h"
#include "editor/LayoutImage.h"

#include <gtest/gtest.h>

namespace
{
struct BuiltIn
{
    const char* name;
    const unsigned char* data;
    std::size_t size;
    int width, height;
};

// DesignsFitTheirRoles reads this table by index: 0 is the background, 1 the button, 3 the meter
// and 4 the vu strip.
const BuiltIn kBuiltIns[] = {
    { "background", kDefaultBackgroundImage, kDefaultBackgroundImageSize, 593, 242 },
    { "button", kDefaultButtonImage, kDefaultButtonImageSize, 34, 17 },
    { "fader", kDefaultFaderImage, kDefaultFaderImageSize, 31, 34 },
    { "meter", kDefaultMeterImage, kDefaultMeterImageSize, 2, 14 },
    { "vu", kDefaultVuImage, kDefaultVuImageSize, 100, 6000 },
};

juce::Image load(const BuiltIn& image)
{
    return juce::ImageFileFormat::loadFrom(image.data, image.size);
}

TEST(BuiltInImages, AreEightBitRgbaPngsOfTheirFixedSizes)
{
    for (const auto& image : kBuiltIns)
    {
        // Guards the direct reads of bytes 24 to 28 below, which sit past the header
        // readImageHeader inspects.
        ASSERT_GT(image.size, 33u) << image.name;
        const auto header = layout::readImageHeader(image.data, image.size);
        EXPECT_EQ(header.kind, layout::ImageKind::png) << image.name;
        EXPECT_EQ(image.data[24], 8) << image.name << ": bit depth";
        EXPECT_EQ(image.data[25], 6) << image.name << ": colour type RGBA";
        EXPECT_EQ(image.data[28], 0) << image.name << ": not interlaced";

        EXPECT_EQ(load(image).getBounds(), juce::Rectangle<int>(image.width, image.height)) << image.name;
        // The layout decoder must agree with JUCE's own loader on the bounds of every built-in
        // image.
        EXPECT_EQ(layout::decodeImage(image.data, image.size).getBounds(), load(image).getBounds()) << image.name;
    }
}

TEST(BuiltInImages, DesignsFitTheirRoles)
{
    // Dark enough for the default layout's white labels.
    const auto background = load(kBuiltIns[0]);
    double brightness = 0;
    for (int y = 0; y < background.getHeight(); y += 2)
        for (int x = 0; x < background.getWidth(); x += 2)
            brightness += background.getPixelAt(x, y).getPerceivedBrightness();
    // Averages perceived brightness over a grid of every second pixel in each direction, and
    // requires the mean to stay under 0.3.
    EXPECT_LT(brightness / ((background.getHeight() / 2) * (background.getWidth() / 2)), 0.3);

    const auto button = load(kBuiltIns[1]);
    // The 34-pixel-wide button holds two 17-pixel halves side by side, so x 8 and x 25 are the
    // same point in each half.
    EXPECT_NE(button.getPixelAt(8, 6), button.getPixelAt(17 + 8, 6)) << "pressed half differs";

    const auto meter = load(kBuiltIns[3]);
    for (int y = 0; y < meter.getHeight(); ++y)
        EXPECT_EQ(meter.getPixelAt(0, y).getAlpha(), 255) << "fully lit at row " << y;

    const auto vu = load(kBuiltIns[4]);
    // The 6000-pixel-tall strip is read as 100 x 100 frames stacked vertically; the first frame
    // and the one at y 5900 are compared pixel by pixel.
    const auto rest = vu.getClippedImage({ 0, 0, 100, 100 });
    const auto full = vu.getClippedImage({ 0, 5900, 100, 100 });
    int differing = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            differing += rest.getPixelAt(x, y) != full.getPixelAt(x, y) ? 1 : 0;
    EXPECT_GT(differing, 20) << "the needle moves from rest to full scale";
}
} // namespace
