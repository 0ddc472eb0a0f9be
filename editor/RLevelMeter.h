#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A level meter drawn from a fully lit picture: it reveals the lit part for
// the level shown, or fades the whole picture in fade mode. Levels only rise
// when fed; the process-wide RLevelMeterDriver lowers every meter by 1 dB
// every 50 ms. A picture wider than tall grows from left to right, otherwise
// from bottom to top. Message thread only.
class RLevelMeter : public juce::Component
{
public:
    static constexpr float kDefaultMinimumDb = -30.0f;
    static constexpr float kDefaultMaximumDb = 0.0f;
    // The level of silence (a gain of zero, below zero, or too small to
    // show): the lowest level a gain raises a meter to.
    static constexpr float kSilenceDb = -100.0f;
    // How far a meter falls per driver tick.
    static constexpr float kDecayStepDb = 1.0f;

    explicit RLevelMeter(juce::Image image);
    ~RLevelMeter() override;

    void setImage(juce::Image image);
    void setFadeMode(bool fade);
    void setMinimum(float dB);
    void setMaximum(float dB);
    void setLevel(float dB);
    void setLevelFromGain(float gain);
    void decay();

    int litWidth(float dB) const;
    int unlitHeight(float dB) const;

    float getLevel() const { return levelDb; }
    float getMinimum() const { return minimumDb; }
    float getMaximum() const { return maximumDb; }
    // Fallen below its floor: decay leaves it there.
    bool isAtRest() const { return !(levelDb >= minimumDb); }
    bool isHorizontal() const { return horizontal; }
    const juce::Image& getImage() const { return image; }

    // Opacity of the picture in fade mode at the current level.
    float fadeOpacity() const;

    void paint(juce::Graphics&) override;

protected:
    // min(1, |numerator / range|) where range is minimumDb - maximumDb. A
    // range of zero width reads as full scale for any level off its edge and
    // as zero on it, the limit of the quotient, instead of dividing by zero.
    static float fractionOfRange(float numerator, float range);

    juce::Image image;
    bool fadeMode = false;
    float minimumDb = kDefaultMinimumDb;
    float maximumDb = kDefaultMaximumDb;
    float levelDb = kDefaultMinimumDb;
    bool horizontal = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RLevelMeter)
};
