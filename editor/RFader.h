#pragma once

#include "editor/RFaderDelegate.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A fader drawn as a thumb picture moved along the component's length.
// value 1 puts the thumb at the top (vertical) or right end (horizontal).
// Message thread only.
//
// The travel is the fader's length minus the thumb's. A fader with no
// travel (thumb as long as the fader, or longer) cannot be moved: mouse
// gestures leave its value unchanged instead of dividing by zero.
class RFader : public juce::Component, public juce::SettableTooltipClient
{
public:
    static constexpr float kDoubleClickValue = 1.0f;

    RFader();
    ~RFader() override;

    void setImage(juce::Image thumb);
    void setVertical(bool isVertical);
    // Ignores v equal to the value and values that are not finite.
    void setValue(float v, bool final, bool notify);
    float getValue() const { return value; }
    bool isVertical() const { return vertical; }

    RFaderDelegate* delegate = nullptr;

    // Geometry along the two axes (positions in pixels within the fader).
    float xToValue(int x) const;
    int valueToX() const;
    float yToValue(int y) const;
    int valueToY() const;

    // Gestures, in the fader's own pixel coordinates; the mouse overrides
    // forward to these.
    void pressAt(int position);
    void dragBy(int distance);
    void releaseAt(int x, int y);
    void doubleClick();
    void wheel(float deltaX, float deltaY);

    bool isDragging() const { return dragging; }

    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;
    void mouseDoubleClick(const juce::MouseEvent&) override;
    void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint(juce::Graphics&) override;

private:
    int travelX() const { return getWidth() - thumbImage.getWidth(); }
    int travelY() const { return getHeight() - thumbImage.getHeight(); }
    int travel() const { return vertical ? travelY() : travelX(); }
    int thumbLength() const { return vertical ? thumbImage.getHeight() : thumbImage.getWidth(); }
    // Sets the value and tells the delegate even when the clamp keeps it.
    void moveTo(float v, bool final);

    juce::Image thumbImage;
    float value = 1.0f;
    int dragOffset = 0;
    bool dragging = false;
    bool vertical = true;
    float doubleClickValue = kDoubleClickValue;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RFader)
};
