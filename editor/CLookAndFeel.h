#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The plug-in's colours and a few drawing details on top of JUCE's
// version-3 look: a light menu bar, transparent toolbars, a larger popup
// menu font, and combo boxes whose button disappears when its colour is
// transparent.
class CLookAndFeel : public juce::LookAndFeel_V3
{
public:
    CLookAndFeel();
    ~CLookAndFeel() override;

    juce::Font getPopupMenuFont() override;
    void drawMenuBarBackground(juce::Graphics&, int width, int height, bool isMouseOverBar,
                               juce::MenuBarComponent&) override;
    void drawComboBox(juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                      int buttonW, int buttonH, juce::ComboBox&) override;
    void paintToolbarBackground(juce::Graphics&, int width, int height, juce::Toolbar&) override;

    static juce::Colour createBaseColour(juce::Colour buttonColour, bool hasKeyboardFocus, bool isButtonDown);

private:
    JUCE_DECLARE_NON_COPYABLE(CLookAndFeel)
};

// Every plug-in instance in the process shares one CLookAndFeel as JUCE's
// default look and feel. If each instance installed its own, destroying the
// instance whose look and feel is the default would leave the others drawn
// by JUCE's fallback look. Each processor holds one of these: the first
// creates and installs the look and feel, the last uninstalls and deletes it.
// Message thread only.
class CSharedLookAndFeel
{
public:
    CSharedLookAndFeel();
    ~CSharedLookAndFeel();

    CLookAndFeel& get() { return *lookAndFeel; }

private:
    juce::SharedResourcePointer<CLookAndFeel> lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE(CSharedLookAndFeel)
};
