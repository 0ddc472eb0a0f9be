#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kovwin::test
{

// An opaque picture of one colour.
inline juce::Image solidImage(int width, int height, juce::Colour colour = juce::Colours::red)
{
    juce::Image image(juce::Image::ARGB, width, height, false);
    image.clear(image.getBounds(), colour);
    return image;
}

// A filmstrip whose picture k is filled with the colour (k, 0, 255 - k):
// the red channel of a drawn pixel names the picture it came from.
inline juce::Image numberedStrip(int frameWidth, int frameHeight, int frames, bool vertical)
{
    juce::Image image(juce::Image::ARGB, vertical ? frameWidth : frameWidth * frames,
                      vertical ? frameHeight * frames : frameHeight, false);
    for (int k = 0; k < frames; ++k)
    {
        const juce::Rectangle<int> frame(vertical ? 0 : k * frameWidth, vertical ? k * frameHeight : 0, frameWidth,
                                         frameHeight);
        image.clear(frame, juce::Colour(juce::uint8(k), juce::uint8(0), juce::uint8(255 - k)));
    }
    return image;
}

// What a component draws, on a transparent background, at scale 1.
inline juce::Image render(juce::Component& component)
{
    return component.createComponentSnapshot(component.getLocalBounds(), true, 1.0f);
}

} // namespace kovwin::test
