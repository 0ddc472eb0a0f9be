#pragma once

#include "editor/CSpinner.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The overlay that covers the editor while an instrument loads: a fill in
// the instrument's colour with a spinner, the hint "Please wait..." and a
// progress bar. Message thread only: the loader's reports reach progress
// through the message thread's call queue.
class CLoadingComponent : public juce::Component
{
public:
    static constexpr juce::uint32 kDefaultBackground = 0xffd3d3d3;

    CLoadingComponent();
    ~CLoadingComponent() override;

    // Tints the overlay; the hint and the bar take contrasting colours.
    void setBackgroundColour(juce::Colour colour);
    juce::Colour getBackgroundColour() const { return backgroundColour; }

    // Makes the overlay visible in front of parent's other children and
    // gives it the parent's whole area; hide() only makes it invisible.
    void showIn(juce::Component& parent);
    void hide();

    void paint(juce::Graphics&) override;
    void resized() override;

    // 0 to 1 while loading; outside that range the bar is indeterminate.
    double progress = -1.0;

    juce::ProgressBar& getProgressBar() { return *progressBar; }
    juce::Label& getHintLabel() { return *hintLabel; }
    CSpinner& getSpinner() { return *spinner; }

private:
    std::unique_ptr<juce::ProgressBar> progressBar;
    std::unique_ptr<juce::Label> hintLabel;
    std::unique_ptr<CSpinner> spinner;
    juce::Colour backgroundColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CLoadingComponent)
};
