#pragma once

#include "editor/CPlayerKeyboard.h"
#include "editor/PanelDescription.h"
#include "editor/RFader.h"
#include "editor/RLevelMeter.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <functional>
#include <memory>

// Who hears the panel's controls: the editor's listener interfaces. The panel
// knows them only through these pointers, so it does not depend on the
// editor (which lives above it, beside the processor). Any of them may be
// null; a null listener is simply not registered.
struct CPlayerListeners {
    juce::MidiKeyboardState::Listener* keyboard = nullptr;
    juce::Slider::Listener* slider = nullptr;
    juce::Button::Listener* button = nullptr;
    juce::ComboBox::Listener* combo = nullptr;
    RFaderDelegate* fader = nullptr;
    juce::MouseListener* labelMouse = nullptr;
};

// The player panel: builds an instrument's layout into controls, one owning
// list per kind, draws the instrument's picture behind them and gives every
// on-screen keyboard one shared keyboard state. It reads only the panel
// description it was given (never the engine, which a load may be
// rebuilding meanwhile) and writes nothing.
//
// Message thread only.
class CPlayerGUI : public juce::Component {
public:
    // A layout problem for the user: shown by the editor when it set
    // showAlert, otherwise in the platform's asynchronous message box.
    using AlertFunction = std::function<void(const juce::String& title, const juce::String& text)>;

    explicit CPlayerGUI(CPlayerListeners listeners);
    ~CPlayerGUI() override;

    // Rebuilds the panel from an instrument's description, which it keeps;
    // null leaves the panel as it is. A layout that does not parse, or has
    // another root, leaves no controls and keeps the size.
    void loadLayout(std::shared_ptr<const PanelDescription> description);
    // The description the panel was last built from; null before the first.
    const std::shared_ptr<const PanelDescription>& description() const { return shown; }

    void paint(juce::Graphics&) override;
    void mouseDoubleClick(const juce::MouseEvent&) override {}

    AlertFunction showAlert;

    // The one keyboard state of every keyboard of the panel. Host notes
    // reach it from the message thread too (the editor queues them from the
    // audio thread and shows them at its timer's tick).
    juce::MidiKeyboardState keyboardState;

    juce::OwnedArray<CPlayerKeyboard> keyboards;
    juce::OwnedArray<juce::Label> labels;
    juce::OwnedArray<juce::Slider> knobs;
    juce::OwnedArray<juce::ComboBox> combos;
    juce::OwnedArray<juce::Button> buttons;
    juce::OwnedArray<RFader> faders;
    juce::OwnedArray<RLevelMeter> meters;
    // Layout images still referenced by a control after a build.
    juce::Array<juce::Image> images;
    // Every control in creation order (not owning).
    juce::Array<juce::Component*> allControls;
    juce::Image backgroundImage;
    juce::String website;

    // The first layout image whose id is id; a null image when none.
    juce::Image getImage(int id) const;

    // The attribute readers: apply an element's attributes to a control made
    // from it (see layout::controlProperties for the stored properties).
    static void readBounds(juce::Component& control, const juce::XmlElement& element, int defaultWidth,
                           int defaultHeight);
    static void readJustification(juce::Component& control, const juce::XmlElement& element);
    static void readFont(juce::Component& control, const juce::XmlElement& element);
    static void readRange(juce::Component& control, const juce::XmlElement& element);
    static void readColours(juce::Component& control, const juce::XmlElement& element);
    static void readText(juce::Component& control, const juce::XmlElement& element);
    static void readToggle(juce::Component& control, const juce::XmlElement& element);
    static void readControlId(juce::Component& control, const juce::XmlElement& element);
    static void readFrameCount(juce::Component& control, const juce::XmlElement& element);
    static void fillComboItems(juce::ComboBox& combo, const juce::XmlElement& element);

private:
    juce::Component* createControl(const juce::XmlElement& element);
    // The layout image id, or the built-in picture (decoded anew) without one.
    juce::Image imageOrBuiltIn(int id, const unsigned char* builtInData, std::size_t builtInSize) const;
    void releaseUnusedImages();
    void clearControls();
    void applyInstrumentColour();
    void alert(const juce::String& title, const juce::String& text);

    CPlayerListeners listeners;
    std::shared_ptr<const PanelDescription> shown;
    // The instrument's panel colour, taken when the layout is loaded.
    juce::uint32 fillArgb = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CPlayerGUI)
};
