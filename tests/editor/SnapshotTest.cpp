// Pictures of the default layout's widgets and of the loading overlay, for
// review by eye. Written as PNG files under the test output folder
// (KOVWIN_TEST_OUTPUT); nothing is compared against stored pictures.

#include "EditorTestImages.h"
#include "data/editor/BuiltInImages.h"
#include "data/engine/DefaultPlayerLayout.h"
#include "editor/CLoadingComponent.h"
#include "editor/CLookAndFeel.h"
#include "editor/CPlayerKeyboard.h"
#include "editor/LayoutControls.h"
#include "editor/LayoutValues.h"
#include "editor/PlayerLayoutDocument.h"
#include "editor/RFader.h"
#include "editor/RLevelMeter.h"
#include "editor/RVUMeter.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// An unset or empty variable returns a default File, and then nothing is written. A relative path
// is resolved against the working directory, and the folder is created when missing.
juce::File outputFolder()
{
    const char* folder = std::getenv("KOVWIN_TEST_OUTPUT");
    if (folder == nullptr || *folder == 0)
        return {};
    juce::File result(juce::File::getCurrentWorkingDirectory().getChildFile(folder));
    result.createDirectory();
    return result;
}

void save(const juce::Image& image, const char* name)
{
    const auto folder = outputFolder();
    // With no output folder, the test passes without writing a file.
    if (folder == juce::File())
        return;
    const auto file = folder.getChildFile(name);
    // The old file is deleted first because juce::FileOutputStream appends to an existing file.
    file.deleteFile();
    juce::FileOutputStream out(file);
    ASSERT_TRUE(out.openedOk()) << file.getFullPathName();
    EXPECT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
}

// Decodes an embedded image. Data that cannot be decoded gives an invalid image.
juce::Image builtIn(const unsigned char* data, std::size_t size)
{
    return juce::ImageFileFormat::loadFrom(data, size);
}

// Just enough of a player panel to look at the widgets on the default
// background: each control of the default layout at its place and colours.
class ReviewPanel : public juce::Component
{
public:
    ReviewPanel()
    {
        const auto document = PlayerLayoutDocument::read(kDefaultPlayerLayout, kDefaultPlayerLayoutLength);
        setSize(document.width, document.height);
        for (auto* element : document.root->getChildIterator())
            if (auto* control = create(*element))
            {
                // Missing sizes default to 50 here, unlike the 0 the layout test uses.
                control->setBounds(layout::integerAttribute(*element, "x", 0), layout::integerAttribute(*element, "y", 0),
                                   layout::integerAttribute(*element, "width", 50),
                                   layout::integerAttribute(*element, "height", 50));
                // For each listed colour id, the attribute named id + offset, when present, sets
                // that colour on the widget from its hex text.
                for (int id : layout::kLayoutColourIds)
                    if (element->hasAttribute(juce::String(id + layout::kColourAttributeOffset)))
                        control->setColour(id, juce::Colour(layout::readHexColour(element->getStringAttribute(
                                                   juce::String(id + layout::kColourAttributeOffset)))));
                addAndMakeVisible(*control);
            }
    }

    void paint(juce::Graphics& g) override
    {
        g.drawImageAt(builtIn(kDefaultBackgroundImage, kDefaultBackgroundImageSize), 0, 0);
    }

private:
    // Kinds without a case here (combo, fader, vu, none) return null, and the constructor skips
    // them. Images elements sort as none, so they are skipped too.
    juce::Component* create(const juce::XmlElement& element)
    {
        switch (layout::controlKindOf(element.getTagName()))
        {
        case layout::ControlKind::label:
            return own(std::make_unique<juce::Label>(
                "", layout::integerAttribute(element, "2", 0) == 1 ? "Instrument name" : "Group name"));
        case layout::ControlKind::keyboard:
        {
            // The keyboard keeps a reference to state. Because state is declared before controls,
            // it is destroyed after the keyboard.
            auto keyboard = std::make_unique<CPlayerKeyboard>(state);
            const auto range = layout::readPair(element.getStringAttribute("4"));
            keyboard->setAvailableRange(range.a, range.b);
            keyboard->setShowLabels(false);
            return own(std::move(keyboard));
        }
        case layout::ControlKind::knob:
        {
            auto knob = std::make_unique<juce::Slider>(juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
            knob->setRange(0.0, 1.0);
            knob->setValue(0.6);
            return own(std::move(knob));
        }
        case layout::ControlKind::button:
        {
            const auto picture = builtIn(kDefaultButtonImage, kDefaultButtonImageSize);
            // The button picture holds two frames side by side. The left half is used as the
            // normal image and the right half as the down image, with no hover image.
            const int half = picture.getWidth() / 2;
            auto button = std::make_unique<juce::ImageButton>("button");
            button->setImages(true, false, true, picture.getClippedImage({ 0, 0, half, picture.getHeight() }), 1.0f,
                              {}, {}, 1.0f, {}, picture.getClippedImage({ half, 0, half, picture.getHeight() }),
                              1.0f, {});
            return own(std::move(button));
        }
        case layout::ControlKind::meter:
            return own(std::make_unique<RLevelMeter>(builtIn(kDefaultMeterImage, kDefaultMeterImageSize)));
        default:
            return nullptr;
        }
    }

    // controls owns every widget for the panel's lifetime. The raw pointer returned is only used
    // for setBounds, setColour and addAndMakeVisible.
    juce::Component* own(std::unique_ptr<juce::Component> control)
    {
        controls.push_back(std::move(control));
        return controls.back().get();
    }

    juce::MidiKeyboardState state;
    std::vector<std::unique_ptr<juce::Component>> controls;
};

TEST(Snapshots, DefaultLayoutWidgetsOnTheBuiltInBackground)
{
    CSharedLookAndFeel lookAndFeel;
    ReviewPanel panel;
    const auto picture = kovwin::test::render(panel);
    // The render matches the default layout's 593 x 242 size.
    EXPECT_EQ(picture.getBounds(), juce::Rectangle<int>(593, 242));
    save(picture, "default-layout.png");
}

TEST(Snapshots, LoadingOverlayAndMeters)
{
    CSharedLookAndFeel lookAndFeel;
    CLoadingComponent overlay;
    overlay.setSize(600, 250);
    overlay.setBackgroundColour(juce::Colour(0xff1c2230));
    overlay.progress = 0.4;
    save(kovwin::test::render(overlay), "loading-overlay.png");

    // 331 pixels wide: three VU renders at x 0, 100 and 200, then the 31-pixel fader at x 300.
    juce::Image strip(juce::Image::ARGB, 3 * 100 + 31, 150, true);
    {
        juce::Graphics g(strip);
        RVUMeter vu(builtIn(kDefaultVuImage, kDefaultVuImageSize));
        for (int i = 0; i < 3; ++i)
        {
            g.drawImageAt(kovwin::test::render(vu), i * 100, 0);
            // Eight decay steps between renders, so the three frames show the meter falling.
            for (int fall = 0; fall < 8; ++fall)
                vu.decay();
        }
        RFader fader;
        fader.setSize(31, 150);
        fader.setImage(builtIn(kDefaultFaderImage, kDefaultFaderImageSize));
        // The third argument false means no delegate is told.
        fader.setValue(0.7f, true, false);
        g.drawImageAt(kovwin::test::render(fader), 300, 0);
    }
    save(strip, "vu-and-fader.png");
}
} // namespace
