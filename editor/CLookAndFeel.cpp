/*
 * A LookAndFeel with fixed button, scroll-bar and progress-bar colours, a 15-point plain
 * popup-menu font, a light grey menu bar, no toolbar background and a combo box drawn as a glass
 * button with two arrows. CSharedLookAndFeel makes a shared instance JUCE's default while it
 * exists, and the last holder to go takes it out of service again.
 */
#include "editor/CLookAndFeel.h"

namespace
{
const juce::Colour kLightGrey(0xffd3d3d3);
constexpr float kPopupMenuFontHeight = 15.0f;
} // namespace

CLookAndFeel::CLookAndFeel()
{
    setColour(juce::TextButton::buttonColourId, juce::Colour(0xfffffafa));
    setColour(juce::ScrollBar::thumbColourId, kLightGrey);
    setColour(juce::ProgressBar::backgroundColourId, juce::Colour(0xff00ffff));
    setColour(juce::ProgressBar::foregroundColourId, juce::Colour(0xff87ceeb));
}

CLookAndFeel::~CLookAndFeel() = default;

juce::Font CLookAndFeel::getPopupMenuFont()
{
    return juce::Font(kPopupMenuFontHeight, juce::Font::plain);
}

void CLookAndFeel::drawMenuBarBackground(juce::Graphics& g, int width, int height, bool, juce::MenuBarComponent&)
{
    g.setColour(kLightGrey);
    g.fillRect(0, 0, width, height);
}

// Empty on purpose: toolbars get no background, so whatever lies behind them shows through.
void CLookAndFeel::paintToolbarBackground(juce::Graphics&, int, int, juce::Toolbar&)
{
}

juce::Colour CLookAndFeel::createBaseColour(juce::Colour buttonColour, bool hasKeyboardFocus, bool isButtonDown)
{
    // Focused buttons are more saturated (x1.3), others less (x0.9); a pressed button is shifted
    // by contrasting(0.2).
    const auto base = buttonColour.withMultipliedSaturation(hasKeyboardFocus ? 1.3f : 0.9f);
    return isButtonDown ? base.contrasting(0.2f) : base;
}

void CLookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX,
                                int buttonY, int buttonW, int buttonH, juce::ComboBox& box)
{
    const bool enabled = box.isEnabled();

    g.fillAll(box.findColour(juce::ComboBox::backgroundColourId));

    g.setColour(box.findColour(juce::ComboBox::outlineColourId));
    // The outline thickens from 1 to 2 pixels while the enabled box has focus.
    g.drawRect(0, 0, width, height, enabled && box.hasKeyboardFocus(false) ? 2 : 1);

    // The inset shrinks the lozenge and is also its outline thickness: 1.2 when pressed, so the
    // button looks sunk, 0.5 at rest and 0.3 when disabled.
    const float inset = !enabled ? 0.3f : (isButtonDown ? 1.2f : 0.5f);
    const auto buttonColour = box.findColour(juce::ComboBox::buttonColourId);
    const auto baseColour = createBaseColour(buttonColour, box.hasKeyboardFocus(true), isButtonDown)
                                .withMultipliedAlpha(enabled ? 1.0f : 0.5f);

    // A transparent button colour means "no button": only the arrows show.
    if (!buttonColour.isTransparent())
        juce::LookAndFeel_V2::drawGlassLozenge(g, float(buttonX) + inset, float(buttonY) + inset,
                                               float(buttonW) - 2.0f * inset, float(buttonH) - 2.0f * inset,
                                               baseColour, inset, -1.0f, true, true, true, true);

    // Disabled boxes show no arrows.
    if (enabled)
    {
        const float x = float(buttonX), y = float(buttonY), w = float(buttonW), h = float(buttonH);
        juce::Path arrows;
        // An up triangle in the top 25 % to 45 % of the button and a down triangle in the bottom
        // 55 % to 75 %, both spanning 30 % to 70 % of its width.
        arrows.addTriangle(x + w * 0.5f, y + h * 0.25f, x + w * 0.7f, y + h * 0.45f, x + w * 0.3f, y + h * 0.45f);
        arrows.addTriangle(x + w * 0.5f, y + h * 0.75f, x + w * 0.7f, y + h * 0.55f, x + w * 0.3f, y + h * 0.55f);
        g.setColour(box.findColour(juce::ComboBox::arrowColourId));
        g.fillPath(arrows);
    }
}

CSharedLookAndFeel::CSharedLookAndFeel()
{
    // Each holder installs the same shared instance as JUCE's default look and feel.
    juce::LookAndFeel::setDefaultLookAndFeel(&lookAndFeel.get());
}

// The default is cleared only when this is the last holder and the default is still this instance,
// so a look and feel installed elsewhere is left alone.
CSharedLookAndFeel::~CSharedLookAndFeel()
{
    // This holder is the last: take the look and feel out of service before
    // the shared pointer deletes it.
    if (lookAndFeel.getReferenceCount() == 1
        && &juce::LookAndFeel::getDefaultLookAndFeel() == static_cast<juce::LookAndFeel*>(&lookAndFeel.get()))
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
}
