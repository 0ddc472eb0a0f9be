/*
 * Draws a Slider as one picture of a filmstrip. setImage assumes square pictures along the strip's
 * long side, setNumFrames replaces that count and recomputes the frame size, and paint copies the
 * frame that frameIndex picks for the current value.
 */
#include "editor/CKnob.h"

namespace
{
const juce::Colour kMissingImageColour(0xffd3d3d3);
}

CKnob::CKnob() : juce::Slider(juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox)
{
    setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    setRange(0.0, 1.0, 0.0);
}

CKnob::~CKnob() = default;

void CKnob::setImage(juce::Image strip)
{
    image = std::move(strip);
    const int width = image.getWidth();
    const int height = image.getHeight();
    numFrames = frameWidth = frameHeight = 0;
    verticalStrip = true;
    if (width > 0 && height > 0)
    {
        verticalStrip = width <= height;
        const int side = verticalStrip ? width : height;
        // A 100 x 6000 strip is vertical, giving 6000 / 100 = 60 frames of 100 x 100; a 300 x 100
        // strip gives 3 horizontal frames.
        numFrames = verticalStrip ? height / width : width / height;
        frameWidth = frameHeight = side;
    }
    resizeToFrame();
}

void CKnob::setNumFrames(int n)
{
    if (n < 1)
        return;
    numFrames = n;
    frameWidth = verticalStrip ? image.getWidth() : image.getWidth() / n;
    frameHeight = verticalStrip ? image.getHeight() / n : image.getHeight();
    resizeToFrame();
    repaint();
}

void CKnob::resizeToFrame()
{
    setSize(frameWidth, frameHeight);
}

int CKnob::frameIndex()
{
    const double proportion = valueToProportionOfLength(getValue());
    // With 10 frames, proportion 0.15 gives 1, then 0; 0.25 gives 2, then 1; 1.0 gives 10, then 9.
    // The clamp keeps 0 frames at index 0.
    int index = int(proportion * numFrames);
    if (index > 0)
        --index;
    return juce::jlimit(0, std::max(0, numFrames - 1), index);
}

void CKnob::paint(juce::Graphics& g)
{
    if (!image.isValid())
    {
        // Without an image the knob shows as a plain grey fill.
        g.fillAll(kMissingImageColour);
        return;
    }
    const int k = frameIndex();
    const int sourceX = verticalStrip ? 0 : frameWidth * k;
    const int sourceY = verticalStrip ? frameHeight * k : 0;
    g.drawImage(image, 0, 0, frameWidth, frameHeight, sourceX, sourceY, frameWidth, frameHeight);
}
