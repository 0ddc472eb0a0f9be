#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

// The panel's on-screen keyboard, always horizontal, with note names on its
// C keys when labels are shown. Message thread only.
class CPlayerKeyboard : public juce::MidiKeyboardComponent
{
public:
    explicit CPlayerKeyboard(juce::MidiKeyboardState& keyboardState);
    ~CPlayerKeyboard() override;

    void setShowLabels(bool show);
    bool getShowLabels() const { return showLabels; }

    juce::String getWhiteNoteText(int midiNoteNumber) override;

private:
    bool showLabels = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CPlayerKeyboard)
};
