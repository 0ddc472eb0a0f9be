#pragma once

#include "editor/RLevelMeter.h"

// A needle-style meter: shows one picture of a filmstrip stacked from top
// (resting) to bottom (full scale). Message thread only.
class RVUMeter : public RLevelMeter
{
public:
    static constexpr float kVuMinimumDb = -20.0f;

    explicit RVUMeter(juce::Image image);
    ~RVUMeter() override;

    // n below 2 is ignored, and so is an n above the image height, which
    // would leave frames less than a pixel tall.
    void setNumFrames(int n);
    int getNumFrames() const { return numFrames; }

    // The filmstrip picture shown at the current level.
    int frameIndex() const;

    void paint(juce::Graphics&) override;

private:
    int numFrames = 1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RVUMeter)
};
