/*
 * Builds the player panel from the layout XML held in a PanelDescription. loadLayout clears the
 * old controls and parses the document. It collects the images listed under images elements, and
 * for every other element it creates a control of that kind and runs the static attribute readers
 * over it. Each control is owned by the list for its kind and also recorded in allControls, and
 * after the build any image no control references is dropped. paint fills the instrument colour
 * and stretches the background picture over the whole panel, using the built-in picture when the
 * description carries none.
 */
#include "editor/CPlayerGUI.h"

#include "data/editor/BuiltInImages.h"
#include "editor/CKnob.h"
#include "editor/LayoutComboItems.h"
#include "editor/LayoutControls.h"
#include "editor/LayoutImage.h"
#include "editor/LayoutValues.h"
#include "editor/PlayerLayoutDocument.h"
#include "editor/RVUMeter.h"

namespace {

// Width and height a control gets when its element gives neither.
constexpr int kDefaultControlSide = 50;
// Limits used to clamp a keyboard's key range and MIDI channel taken from the layout.
constexpr int kLowestKey = 0;
constexpr int kHighestKey = 127;
constexpr int kFirstMidiChannel = 1;
constexpr int kLastMidiChannel = 16;

juce::Image builtIn(const unsigned char* data, std::size_t size)
{
    return layout::decodeImage(data, size);
}

// Returns absent when the control has no such property; otherwise the value is parsed from its
// string form, so a stored number and a numeric string read alike.
int propertyInt(const juce::Component& control, const char* key, int absent)
{
    const auto* value = control.getProperties().getVarPointer(key);
    if (value == nullptr)
        return absent;
    return layout::readInteger(value->toString());
}

} // namespace

CPlayerGUI::CPlayerGUI(CPlayerListeners controlListeners)
    : listeners(controlListeners)
{
    // Every keyboard of the panel shares keyboardState, so this one listener hears notes from all
    // of them, including keyboards built by later loads.
    if (listeners.keyboard != nullptr)
        keyboardState.addListener(listeners.keyboard);
    // Opaque holds because paint fills the whole panel before anything else.
    setOpaque(true);
}

CPlayerGUI::~CPlayerGUI()
{
    // Children are detached before the owning lists delete them, and the listener comes off last,
    // once no keyboard can play into the state.
    removeAllChildren();
    clearControls();
    if (listeners.keyboard != nullptr)
        keyboardState.removeListener(listeners.keyboard);
}

void CPlayerGUI::alert(const juce::String& title, const juce::String& text)
{
    // The editor's hook takes precedence; without it the native box opens asynchronously with no
    // callback, so loading carries on at once.
    if (showAlert) {
        showAlert(title, text);
        return;
    }
    juce::NativeMessageBox::showMessageBoxAsync(juce::MessageBoxIconType::NoIcon, title, text, nullptr, nullptr);
}

void CPlayerGUI::loadLayout(std::shared_ptr<const PanelDescription> description)
{
    // A null description keeps the current panel, controls and all.
    if (description == nullptr)
        return;
    // Stored before parsing, so description() returns it even when the layout then fails to parse.
    shown = std::move(description);
    // Old controls and images go before the build; on either parse error below, the panel is left
    // with no controls and its previous size.
    removeAllChildren();
    clearControls();
    fillArgb = shown->colour;

    // An empty picture means the built-in background, not no background.
    if (shown->picture.empty())
        backgroundImage = builtIn(kDefaultBackgroundImage, kDefaultBackgroundImageSize);
    else
        backgroundImage = layout::decodeImage(shown->picture.data(), shown->picture.size());

    const std::string& text = shown->layoutXml;
    const auto document = PlayerLayoutDocument::read(text.data(), text.size());
    if (document.status == PlayerLayoutDocument::Status::formatError) {
        alert("Layout XML Format Error", document.error);
        repaint();
        return;
    }
    if (document.status == PlayerLayoutDocument::Status::noPlayerNode) {
        alert("Wendrel", "No Player Node found");
        repaint();
        return;
    }

    // Negative sizes from the document are clamped to 0.
    setSize(juce::jmax(0, document.width), juce::jmax(0, document.height));
    website = document.website;

    // Elements are handled in document order, so a control finds only images from images elements
    // above it. With its images element further down, the control falls back to its built-in
    // picture, or a knob gets a null image.
    for (auto* element : document.root->getChildIterator()) {
        if (layout::isImagesElement(element->getTagName())) {
            for (auto* imageElement : element->getChildIterator()) {
                const auto image = layout::readImageElement(*imageElement);
                if (image.isValid())
                    images.add(image);
            }
            continue;
        }
        // Tags that name no control kind yield null and are skipped.
        auto* control = createControl(*element);
        if (control == nullptr)
            continue;
        // The readers run after creation, so the element's bounds replace any size the control
        // took from its image, such as an image button resized to fit.
        readBounds(*control, *element, kDefaultControlSide, kDefaultControlSide);
        readJustification(*control, *element);
        readFont(*control, *element);
        readRange(*control, *element);
        readColours(*control, *element);
        readText(*control, *element);
        readToggle(*control, *element);
        readControlId(*control, *element);
        readFrameCount(*control, *element);
        control->setVisible(true);
        addAndMakeVisible(control);
        // Each later element is stacked above the earlier ones.
        control->toFront(false);
        allControls.add(control);
    }

    applyInstrumentColour();
    // Runs only after every control exists, since any of them may name a layout image.
    releaseUnusedImages();
    repaint();
}

// The instrument's colour also tints the highlighted items of every popup
// menu of the process, unless its alpha is 0.
void CPlayerGUI::applyInstrumentColour()
{
    const auto argb = fillArgb;
    // True exactly when the alpha byte is 0: 0x00ff0000 is skipped, 0x01000000 is applied.
    if (argb <= 0x00ffffffu)
        return;
    const juce::Colour colour(argb);
    // The default look and feel is process-wide (the shared CLookAndFeel once installed), so every
    // panel's popup menus take the colour of the last non-transparent layout loaded.
    auto& defaults = juce::LookAndFeel::getDefaultLookAndFeel();
    defaults.setColour(juce::PopupMenu::highlightedBackgroundColourId, colour);
    defaults.setColour(juce::PopupMenu::highlightedTextColourId, colour.contrasting(1.0f));
}

juce::Component* CPlayerGUI::createControl(const juce::XmlElement& element)
{
    const auto kind = layout::controlKindOf(element.getTagName());
    // -1 when the element has no image id, which picks the plain, imageless variant below.
    const int imageId = layout::integerAttribute(element, "1", -1);
    juce::Component* control = nullptr;

    switch (kind) {
    case layout::ControlKind::none:
        return nullptr;
    case layout::ControlKind::label: {
        auto* label = labels.add(new juce::Label());
        if (listeners.labelMouse != nullptr)
            label->addMouseListener(listeners.labelMouse, false);
        control = label;
        break;
    }
    case layout::ControlKind::keyboard:
        control = keyboards.add(new CPlayerKeyboard(keyboardState));
        break;
    case layout::ControlKind::knob: {
        juce::Slider* knob = nullptr;
        if (imageId == -1) {
            knob = new juce::Slider();
        } else {
            auto* filmstrip = new CKnob();
            // getImage gives a null image when no earlier images element held this id.
            filmstrip->setImage(getImage(imageId));
            knob = filmstrip;
        }
        knob->setSliderStyle(juce::Slider::RotaryVerticalDrag);
        // Knobs work in 0 to 1 with no step; the control model converts that to each setting's
        // unit.
        knob->setRange(0.0, 1.0, 0.0);
        knob->setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
        if (listeners.slider != nullptr)
            knob->addListener(listeners.slider);
        control = knobs.add(knob);
        break;
    }
    case layout::ControlKind::combo: {
        auto* combo = combos.add(new juce::ComboBox());
        // Set before the items are filled, because fillComboItems reads the control id from these
        // properties.
        combo->getProperties() = layout::controlProperties(element, kind);
        fillComboItems(*combo, element);
        if (listeners.combo != nullptr)
            combo->addListener(listeners.combo);
        control = combo;
        break;
    }
    case layout::ControlKind::button: {
        juce::Button* button = nullptr;
        if (imageId == -1) {
            button = new juce::TextButton();
        } else {
            const auto picture = imageOrBuiltIn(imageId, kDefaultButtonImage, kDefaultButtonImageSize);
            // The picture holds two frames side by side: for a 100-pixel-wide image, x 0 to 49 is
            // the normal frame and x 50 to 99 the pressed one.
            const int half = picture.getWidth() / 2;
            const auto normal = picture.getClippedImage({ 0, 0, half, picture.getHeight() });
            const auto down = picture.getClippedImage({ half, 0, half, picture.getHeight() });
            auto* imageButton = new juce::ImageButton("button");
            imageButton->setImages(true, false, true, normal, 1.0f, juce::Colours::transparentBlack, {}, 1.0f,
                                   juce::Colours::transparentBlack, down, 1.0f, juce::Colours::transparentBlack, 0.0f);
            button = imageButton;
        }
        if (listeners.button != nullptr)
            button->addListener(listeners.button);
        control = buttons.add(button);
        break;
    }
    case layout::ControlKind::fader: {
        const auto picture = imageOrBuiltIn(imageId, kDefaultFaderImage, kDefaultFaderImageSize);
        auto* fader = faders.add(new RFader());
        fader->setImage(picture);
        fader->delegate = listeners.fader;
        control = fader;
        break;
    }
    case layout::ControlKind::meter: {
        const auto picture = imageOrBuiltIn(imageId, kDefaultMeterImage, kDefaultMeterImageSize);
        // VU meters share the level-meter list, so a dynamic_cast to RLevelMeter in the readers
        // matches them too.
        control = meters.add(new RLevelMeter(picture));
        break;
    }
    case layout::ControlKind::vu: {
        const auto picture = imageOrBuiltIn(imageId, kDefaultVuImage, kDefaultVuImageSize);
        control = meters.add(new RVUMeter(picture));
        break;
    }
    }
    // Every control keeps the element's properties, which releaseUnusedImages reads back for the
    // image id.
    control->getProperties() = layout::controlProperties(element, kind);
    return control;
}

void CPlayerGUI::readBounds(juce::Component& control, const juce::XmlElement& element, int defaultWidth,
                            int defaultHeight)
{
    // x and y default to 0; a negative width or height becomes 0.
    control.setBounds(layout::integerAttribute(element, "x", 0), layout::integerAttribute(element, "y", 0),
                      juce::jmax(0, layout::integerAttribute(element, "width", defaultWidth)),
                      juce::jmax(0, layout::integerAttribute(element, "height", defaultHeight)));
}

void CPlayerGUI::readJustification(juce::Component& control, const juce::XmlElement& element)
{
    // The attribute's integer is taken as JUCE justification flags; without the attribute the
    // flags are 0.
    if (auto* label = dynamic_cast<juce::Label*>(&control))
        label->setJustificationType(juce::Justification(layout::integerAttribute(element, "5", 0)));
}

void CPlayerGUI::readFont(juce::Component& control, const juce::XmlElement& element)
{
    auto* label = dynamic_cast<juce::Label*>(&control);
    if (label == nullptr)
        return;
    // Without attributes the font is JUCE's default sans-serif at height 12; the height is limited
    // to 0.1 to 10000, so 0 becomes 0.1.
    const auto name = element.hasAttribute("6") ? element.getStringAttribute("6") : juce::String("<Sans-Serif>");
    const double height = element.hasAttribute("7") ? layout::readDecimal(element.getStringAttribute("7")) : 12.0;
    label->setFont(juce::Font(name, static_cast<float>(juce::jlimit(0.1, 10000.0, height)), juce::Font::plain));
}

void CPlayerGUI::readRange(juce::Component& control, const juce::XmlElement& element)
{
    if (!element.hasAttribute("4"))
        return;
    // For the pair (130, 20) a keyboard shows keys 20 to 127; a VU meter takes the pair unchanged
    // as minimum and maximum, and other controls ignore it.
    const auto pair = layout::readPair(element.getStringAttribute("4"));
    if (auto* keyboard = dynamic_cast<juce::MidiKeyboardComponent*>(&control)) {
        // The keyboard asserts on keys outside 0 to 127 and on an inverted
        // range, so both ends are limited and put in order.
        const int a = juce::jlimit(kLowestKey, kHighestKey, pair.a);
        const int b = juce::jlimit(kLowestKey, kHighestKey, pair.b);
        keyboard->setAvailableRange(juce::jmin(a, b), juce::jmax(a, b));
    } else if (auto* vu = dynamic_cast<RVUMeter*>(&control)) {
        vu->setMinimum(static_cast<float>(pair.a));
        vu->setMaximum(static_cast<float>(pair.b));
    }
}

void CPlayerGUI::readColours(juce::Component& control, const juce::XmlElement& element)
{
    // Each colour's attribute is named by its colour id plus the offset, written in decimal; a
    // missing or empty attribute leaves that colour as it was.
    for (const int colourId : layout::kLayoutColourIds) {
        const auto text = element.getStringAttribute(juce::String(colourId + layout::kColourAttributeOffset));
        if (text.isNotEmpty())
            control.setColour(colourId, juce::Colour(layout::readHexColour(text)));
    }
}

void CPlayerGUI::readText(juce::Component& control, const juce::XmlElement& element)
{
    // A missing attribute gives empty text, which still replaces the button's or label's text.
    const auto text = element.getStringAttribute("8");
    if (auto* button = dynamic_cast<juce::Button*>(&control))
        button->setButtonText(text);
    else if (auto* label = dynamic_cast<juce::Label*>(&control))
        label->setText(text, juce::dontSendNotification);
}

void CPlayerGUI::readToggle(juce::Component& control, const juce::XmlElement& element)
{
    // One flag with a meaning per kind: a button that toggles, C-key labels on a keyboard, fade
    // mode on a meter (VU meters included), and a horizontal fader when set.
    const bool on = layout::boolAttribute(element, "3");
    if (auto* button = dynamic_cast<juce::Button*>(&control))
        button->setClickingTogglesState(on);
    else if (auto* keyboard = dynamic_cast<CPlayerKeyboard*>(&control))
        keyboard->setShowLabels(on);
    else if (auto* meter = dynamic_cast<RLevelMeter*>(&control))
        meter->setFadeMode(on);
    else if (auto* fader = dynamic_cast<RFader*>(&control))
        fader->setVertical(!on);
}

void CPlayerGUI::readControlId(juce::Component& control, const juce::XmlElement& element)
{
    auto* keyboard = dynamic_cast<juce::MidiKeyboardComponent*>(&control);
    // Only keyboards take a channel here, and only when the attribute exists.
    if (keyboard == nullptr || !element.hasAttribute("2"))
        return;
    const int channel = layout::integerAttribute(element, "2", -1);
    // A negative value leaves the channel unchanged; 0 becomes 1 and 20 becomes 16.
    if (channel >= 0)
        keyboard->setMidiChannel(juce::jlimit(kFirstMidiChannel, kLastMidiChannel, channel));
}

void CPlayerGUI::readFrameCount(juce::Component& control, const juce::XmlElement& element)
{
    // A VU meter needs at least two frames and a knob at least one; smaller counts and a missing
    // attribute leave the control's own count. Plain sliders are not affected, only CKnob knobs.
    const int frames = layout::integerAttribute(element, "11", 0);
    if (auto* vu = dynamic_cast<RVUMeter*>(&control)) {
        if (frames > 1)
            vu->setNumFrames(frames);
    } else if (auto* knob = dynamic_cast<CKnob*>(&control)) {
        if (frames > 0)
            knob->setNumFrames(frames);
    }
}

void CPlayerGUI::fillComboItems(juce::ComboBox& combo, const juce::XmlElement& element)
{
    readControlId(combo, element);
    const auto* id = combo.getProperties().getVarPointer("2");
    // A combo without an integer id gets no items.
    if (id == nullptr || !id->isInt())
        return;
    const auto items = layout::comboItemsFor(static_cast<int>(*id));
    // Item ids start at 1, because a JUCE combo box reserves 0 for no selection, so item id n is
    // list entry n - 1.
    for (int i = 0; i < items.size(); ++i)
        combo.addItem(items[i], i + 1);
}

juce::Image CPlayerGUI::imageOrBuiltIn(int id, const unsigned char* builtInData, std::size_t builtInSize) const
{
    const auto image = getImage(id);
    return image.isValid() ? image : builtIn(builtInData, builtInSize);
}

juce::Image CPlayerGUI::getImage(int id) const
{
    // When images share an id, the first in the list wins.
    for (const auto& image : images)
        if (layout::imageIdOf(image) == id)
            return image;
    return {};
}

void CPlayerGUI::releaseUnusedImages()
{
    // A control counts only when it carries the image id property and its value equals id; labels,
    // combos and keyboards are not searched.
    auto usedBy = [](const auto& list, int id) {
        for (const auto* control : list)
            if (control->getProperties().contains("1") && propertyInt(*control, "1", 0) == id)
                return true;
        return false;
    };
    juce::Array<juce::Image> kept;
    for (const auto& image : images) {
        const int id = layout::imageIdOf(image);
        if (usedBy(knobs, id) || usedBy(buttons, id) || usedBy(meters, id) || usedBy(faders, id))
            kept.add(image);
    }
    // Swapping replaces the list in one step, releasing every image no knob, button, meter or
    // fader names.
    images.swapWith(kept);
}

void CPlayerGUI::clearControls()
{
    // allControls goes first because it only points into the owning lists, whose clear deletes the
    // controls.
    allControls.clear();
    keyboards.clear();
    labels.clear();
    knobs.clear();
    combos.clear();
    buttons.clear();
    faders.clear();
    meters.clear();
    images.clear();
}

void CPlayerGUI::paint(juce::Graphics& g)
{
    // The instrument colour shows wherever the picture is transparent, or everywhere when the
    // picture did not decode.
    g.fillAll(juce::Colour(fillArgb));
    if (backgroundImage.isValid())
        g.drawImageWithin(backgroundImage, 0, 0, getWidth(), getHeight(), juce::RectanglePlacement::stretchToFit);
}
