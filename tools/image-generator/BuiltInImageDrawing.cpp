/*
 * Draws the editor's fixed-size built-in pictures (panel background, two-state round button, fader
 * thumb, level meter and VU needle strip) into new transparent ARGB images with JUCE's Graphics.
 * Each public function builds and returns its own image, sharing only the constant palette and the
 * file-local drawing helpers. The VU strip stacks kVuFrames complete dials top to bottom, one per
 * frame, and the needle angle rises linearly with the frame index from the resting position to
 * full scale.
 */
#include "BuiltInImageDrawing.h"

namespace imagegen
{

namespace
{
// Shared palette: the two panel colours are the ends of the background's vertical gradient,
// kRecess fills wells and knob sockets, kRim outlines them, and kCaption colours the knob
// captions.
const juce::Colour kPanelTop(0xff1f2433);
const juce::Colour kPanelBottom(0xff0f121a);
const juce::Colour kRecess(0xff0a0c12);
const juce::Colour kRim(0xff3b445c);
const juce::Colour kCaption(0xff9aa6c4);

// The default layout's knobs (top-left corners, 40 x 40) and their captions.
struct KnobSpot
{
    // Top-left corner of a 40 px knob in background pixels; its centre is 20 px right of and 20 px
    // below this point.
    int x, y;
    const char* caption;
};
const KnobSpot kKnobs[] = {
    { 75, 123, "ATTACK" }, { 148, 124, "DECAY" },  { 222, 123, "SUSTAIN" },
    { 309, 124, "RELEASE" }, { 393, 124, "VOLUME" }, { 477, 124, "PAN" },
};

// Fills first and strokes second with the same corner radius, so the 1 px rim lies on top of the
// fill's edge.
void drawRecess(juce::Graphics& g, juce::Rectangle<float> area, float corner)
{
    g.setColour(kRecess);
    g.fillRoundedRectangle(area, corner);
    g.setColour(kRim);
    g.drawRoundedRectangle(area, corner, 1.0f);
}
} // namespace

juce::Image drawBackground()
{
    // The last argument clears every pixel to transparent before drawing.
    juce::Image image(juce::Image::ARGB, 593, 242, true);
    juce::Graphics g(image);

    // Vertical gradient from the top edge to y = 242, the image's bottom.
    g.setGradientFill(juce::ColourGradient(kPanelTop, 0.0f, 0.0f, kPanelBottom, 0.0f, 242.0f, false));
    g.fillAll();
    g.setColour(kRim.withAlpha(0.6f));
    g.drawRect(0, 0, 593, 242, 1);

    // Name plate behind the instrument and group labels, with the panic
    // button and the two level meters at its right end.
    drawRecess(g, { 140.0f, 58.0f, 360.0f, 50.0f }, 6.0f);
    g.setColour(juce::Colours::black);
    // Lies inside the right end of the name plate, which spans x 140 to 500 and y 58 to 108.
    g.fillRect(477, 65, 12, 18);

    for (const auto& knob : kKnobs)
    {
        // Knob centre, for example ATTACK at (75, 123) gives (95, 143).
        const auto centre = juce::Point<float>(float(knob.x) + 20.0f, float(knob.y) + 20.0f);
        g.setColour(kRecess);
        // A 44 px socket, 2 px wider than the 40 px knob on every side.
        g.fillEllipse(juce::Rectangle<float>(44.0f, 44.0f).withCentre(centre));
        g.setColour(kRim);
        g.drawEllipse(juce::Rectangle<float>(44.0f, 44.0f).withCentre(centre), 1.5f);
        g.setColour(kCaption);
        g.setFont(juce::Font(9.0f, juce::Font::bold));
        // A 70 x 10 box on the knob's centre column at the fixed row y = 171, so PAN's caption is
        // centred at (497, 171).
        g.drawText(knob.caption, juce::Rectangle<int>(70, 10).withCentre({ 20 + knob.x, 171 }),
                   juce::Justification::centred, false);
    }

    // Well of the on-screen keyboard.
    drawRecess(g, { 5.0f, 177.5f, 583.0f, 63.0f }, 4.0f);
    return image;
}

namespace
{
// Draws one 17 x 17 button cell starting at x; the pressed look is inset slightly more, uses a
// darker gradient and a dimmer highlight.
void drawRoundButton(juce::Graphics& g, float x, bool pressed)
{
    const auto area = juce::Rectangle<float>(x, 0.0f, 17.0f, 17.0f).reduced(pressed ? 2.0f : 1.5f);
    const juce::Colour top = pressed ? juce::Colour(0xff8a1c14) : juce::Colour(0xffe0452f);
    const juce::Colour bottom = pressed ? juce::Colour(0xff4a0d09) : juce::Colour(0xff8f1f14);
    g.setGradientFill(juce::ColourGradient(top, area.getCentreX(), area.getY(), bottom, area.getCentreX(),
                                           area.getBottom(), false));
    g.fillEllipse(area);
    g.setColour(juce::Colour(0xff2a0704));
    g.drawEllipse(area, 1.0f);
    g.setColour(juce::Colours::white.withAlpha(pressed ? 0.15f : 0.45f));
    // Highlight: the face shrunk 4 px on each side and 5 px top and bottom, moved to 2 px below
    // the face's top and cut to 4 px high.
    g.fillEllipse(area.reduced(4.0f, 5.0f).withY(area.getY() + 2.0f).withHeight(4.0f));
}
} // namespace

juce::Image drawButton()
{
    juce::Image image(juce::Image::ARGB, 34, 17, true);
    juce::Graphics g(image);
    // Normal state in the left 17 px, pressed state in the right 17 px.
    drawRoundButton(g, 0.0f, false);
    drawRoundButton(g, 17.0f, true);
    return image;
}

juce::Image drawFaderThumb()
{
    juce::Image image(juce::Image::ARGB, 31, 34, true);
    juce::Graphics g(image);
    // Inset by 1 px so the 1 px outline stays inside the 31 x 34 image.
    const juce::Rectangle<float> cap(1.0f, 1.0f, 29.0f, 32.0f);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xffe6e8ee), 0.0f, 1.0f, juce::Colour(0xff7d8290), 0.0f,
                                           33.0f, false));
    g.fillRoundedRectangle(cap, 3.0f);
    g.setColour(juce::Colour(0xff30343d));
    g.drawRoundedRectangle(cap, 3.0f, 1.0f);
    g.setColour(juce::Colour(0x60000000));
    // Four 21 px grooves, two above and two below the centre line drawn next.
    for (float y : { 8.0f, 12.0f, 21.0f, 25.0f })
        g.fillRect(5.0f, y, 21.0f, 1.0f);
    g.setColour(juce::Colour(0xffd23a2a));
    // Centre line at y 16 to 18, about the middle of the 34 px height.
    g.fillRect(3.0f, 16.0f, 25.0f, 2.0f);
    return image;
}

juce::Image drawMeter()
{
    juce::Image image(juce::Image::ARGB, 2, 14, true);
    juce::Graphics g(image);
    // The colour stops sit at y 0 and y 14, with a third at 0.3 of the height (about y 4.2).
    juce::ColourGradient lit(juce::Colour(0xffff3b2f), 0.0f, 0.0f, juce::Colour(0xff35d05a), 0.0f, 14.0f, false);
    lit.addColour(0.3, juce::Colour(0xffffd23f));
    g.setGradientFill(lit);
    g.fillAll();
    return image;
}

namespace
{
// Needle angles from the resting position to full scale, in radians from
// straight up.
constexpr float kVuSweep = juce::MathConstants<float>::pi * 0.25f;

// Draws one complete 100 px dial in local coordinates; drawVuStrip moves the origin to place it.
void drawVuFrame(juce::Graphics& g, int frame)
{
    const float size = float(kVuFrameSize);
    // With the 100 px frame, the pivot sits at (50, 84) and the radius is 52, so the top of the
    // arc is at y 32.
    const juce::Point<float> pivot(size * 0.5f, size * 0.84f);
    const float radius = size * 0.52f;

    g.setColour(juce::Colour(0xff1b1e27));
    g.fillRoundedRectangle(0.0f, 0.0f, size, size, 8.0f);
    g.setColour(juce::Colour(0xfff2e7c9));
    g.fillRoundedRectangle(4.0f, 4.0f, size - 8.0f, size - 8.0f, 6.0f);

    // Scale: ticks along the arc, the top fifth in red.
    constexpr int kTicks = 11;
    for (int t = 0; t < kTicks; ++t)
    {
        // Angles are measured clockwise from straight up; eleven ticks step by pi/20, so tick 5 is
        // vertical and ticks 0 and 10 are at -pi/4 and +pi/4.
        const float angle = -kVuSweep + 2.0f * kVuSweep * float(t) / float(kTicks - 1);
        // Ticks 0, 5 and 10 are long (9 px) and thicker; the rest are 5 px.
        const auto inner = pivot.getPointOnCircumference(radius - (t % 5 == 0 ? 9.0f : 5.0f), angle);
        const auto outer = pivot.getPointOnCircumference(radius, angle);
        // Ticks 8 to 10 sit at 0.8, 0.9 and 1.0 of the sweep.
        g.setColour(t >= 8 ? juce::Colour(0xffc8281e) : juce::Colour(0xff2b2b2b));
        g.drawLine({ inner, outer }, t % 5 == 0 ? 1.6f : 1.0f);
    }
    juce::Path arc;
    // The arc uses the same angle convention and radius as the ticks, so it joins their outer
    // ends.
    arc.addCentredArc(pivot.x, pivot.y, radius, radius, 0.0f, -kVuSweep, kVuSweep, true);
    g.setColour(juce::Colour(0xff2b2b2b));
    g.strokePath(arc, juce::PathStrokeType(1.0f));

    g.setFont(juce::Font(11.0f, juce::Font::bold));
    // Drawn in the arc's colour, still current from the stroke above, in a band at y 16 to 30 that
    // ends above the arc's top.
    g.drawText("VU", juce::Rectangle<int>(0, 16, kVuFrameSize, 14), juce::Justification::centred, false);

    // Dividing by kVuFrames - 1 makes frame 0 rest at -pi/4 and frame 59 reach exactly +pi/4;
    // frame 30 is about 0.013 rad past vertical.
    const float angle = -kVuSweep + 2.0f * kVuSweep * float(frame) / float(kVuFrames - 1);
    g.setColour(juce::Colour(0xff111111));
    // The needle runs 2 px past the scale; the hub is filled afterwards so it covers the needle's
    // root.
    g.drawLine({ pivot, pivot.getPointOnCircumference(radius + 2.0f, angle) }, 1.5f);
    g.fillEllipse(juce::Rectangle<float>(7.0f, 7.0f).withCentre(pivot));
}
} // namespace

juce::Image drawVuStrip()
{
    // 100 px wide and 6000 px tall, one 100 px square per frame.
    juce::Image image(juce::Image::ARGB, kVuFrameSize, kVuFrameSize * kVuFrames, true);
    juce::Graphics g(image);
    for (int frame = 0; frame < kVuFrames; ++frame)
    {
        // setOrigin is relative to the current origin and the clip only ever shrinks, so without
        // restoring state each frame would land further down inside an ever smaller clip.
        const juce::Graphics::ScopedSaveState state(g);
        g.setOrigin(0, frame * kVuFrameSize);
        // Keeps each frame's drawing inside its own 100 px cell.
        g.reduceClipRegion(0, 0, kVuFrameSize, kVuFrameSize);
        drawVuFrame(g, frame);
    }
    return image;
}

} // namespace imagegen
