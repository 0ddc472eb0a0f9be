#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A busy indicator: a ring of twelve faint petals along which a brighter
// petal steps every 75 ms, each step fading out behind it. The faint ring is
// cached in the component's image buffer. Message thread only.
class CSpinner : public juce::Component, private juce::Timer
{
public:
    static constexpr int kStepMs = 75;
    static constexpr int kFadeMs = 500;

    CSpinner();
    ~CSpinner() override;

    void paint(juce::Graphics&) override;
    void visibilityChanged() override;
    void timerCallback() override;

    // Rotation by angles[i] turns about the pivot of the last paint.
    juce::AffineTransform petalTransform(int i) const;
    // Shows the stepping petal at the current index; it fades out at once.
    void addPetal();

    int getIndex() const { return index; }
    const juce::Array<float>& getAngles() const { return angles; }
    const juce::Path& getPetalPath() const { return petalPath; }
    juce::Point<float> rotationPivot() const;
    bool isStepping() const { return isTimerRunning(); }

    // A stepping petal: drawn once, then handed to the desktop animator to
    // fade out when it is destroyed while on screen.
    class ProgressPetal : public juce::Component
    {
    public:
        ~ProgressPetal() override;
        void paint(juce::Graphics&) override;

        juce::AffineTransform transform;
        juce::Path path;
    };

private:
    float petalWidth = 0.0f;
    float petalHeight = 0.0f;
    float petalX = 0.0f;
    float petalY = 0.0f;
    juce::Path petalPath;
    int index = 0;
    juce::Array<float> angles;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CSpinner)
};
