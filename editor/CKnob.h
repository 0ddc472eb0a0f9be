#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A rotary knob drawn from a filmstrip: one picture per knob position,
// stacked top to bottom (a strip taller than wide, or square) or laid left to
// right (wider than tall). Message thread only.
class CKnob : public juce::Slider
{
public:
    CKnob();
    ~CKnob() override;

    // Takes the strip, derives its geometry and resizes the knob to one frame.
    void setImage(juce::Image strip);
    // n below 1 is ignored; otherwise the strip holds n pictures.
    void setNumFrames(int n);

    int getNumFrames() const { return numFrames; }
    bool isVerticalStrip() const { return verticalStrip; }

    // The picture shown for the slider's current value. The last picture
    // only shows at the top of the range: the first covers twice the span of
    // the others.
    int frameIndex(); // Slider::valueToProportionOfLength is not const

    void paint(juce::Graphics&) override;

private:
    void resizeToFrame();

    juce::Image image;
    int numFrames = 0;
    int frameWidth = 0;
    int frameHeight = 0;
    bool verticalStrip = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CKnob)
};
