#pragma once

#include <juce_graphics/juce_graphics.h>

// The designs of the editor's built-in pictures. Sizes and frame layouts are
// fixed by the editor; the looks are ours.
namespace imagegen
{

constexpr int kVuFrames = 60;
constexpr int kVuFrameSize = 100;

juce::Image drawBackground();  // 593 x 242
juce::Image drawButton();      // 34 x 17: normal and pressed
juce::Image drawFaderThumb();  // 31 x 34
juce::Image drawMeter();       // 2 x 14, fully lit
juce::Image drawVuStrip();     // 100 x 6000: 60 frames, rest to full scale

} // namespace imagegen
