/*
 * Implements a thumb-picture fader whose value in 0..1 maps linearly onto its travel, the fader's
 * length less the thumb's. Mouse events are reduced to pixel gestures that move the value and
 * report to the delegate. A press on the thumb starts a drag, drags report non-final changes, and
 * a release with no drag jumps the value to the release point as a final change.
 */
#include "editor/RFader.h"

#include <cmath>

namespace
{
// A horizontal wheel movement smaller than this is noise from a vertical
// scroll; the vertical delta is used instead.
constexpr float kHorizontalWheelThreshold = 0.001f;
} // namespace

RFader::RFader()
{
    setValue(1.0f, true, true);
}

RFader::~RFader() = default;

void RFader::setImage(juce::Image thumb)
{
    thumbImage = std::move(thumb);
    repaint();
}

void RFader::setVertical(bool isVertical)
{
    vertical = isVertical;
    repaint();
}

void RFader::setValue(float v, bool final, bool notify)
{
    // The equality test comes before the clamp, so a v of 2 on a fader at 1 still repaints and
    // notifies even though the value stays 1.
    if (v == value || !std::isfinite(v))
        return;
    value = juce::jlimit(0.0f, 1.0f, v);
    repaint();
    if (notify && delegate != nullptr)
        delegate->faderValueChanged(this, final);
}

void RFader::moveTo(float v, bool final)
{
    if (!std::isfinite(v))
        return;
    value = juce::jlimit(0.0f, 1.0f, v);
    repaint();
    if (delegate != nullptr)
        delegate->faderValueChanged(this, final);
}

float RFader::xToValue(int x) const
{
    // With no travel the current value is returned, so callers see no change. Example: width 100,
    // thumb 20, x 40 gives 40 / 80 = 0.5.
    return travelX() > 0 ? float(x) / float(travelX()) : value;
}

int RFader::valueToX() const
{
    return int(float(travelX()) * value);
}

float RFader::yToValue(int y) const
{
    // y grows downward, so y 0 is value 1; with travel 80, y 20 gives 1 - 0.25 = 0.75.
    return travelY() > 0 ? 1.0f - float(y) / float(travelY()) : value;
}

int RFader::valueToY() const
{
    return int((1.0f - value) * float(travelY()));
}

void RFader::pressAt(int position)
{
    const int thumbPosition = vertical ? valueToY() : valueToX();
    // A press off the thumb does nothing; only a press inside the thumb's span starts a drag.
    if (position < thumbPosition || position > thumbPosition + thumbLength())
        return;
    // The drag is measured from the thumb's position at the press, so dragBy adds the mouse's
    // offset from the press point to it.
    dragOffset = thumbPosition;
    const bool started = !dragging;
    dragging = true;
    if (started && delegate != nullptr)
        delegate->faderDragStarted(this);
}

void RFader::dragBy(int distance)
{
    if (!dragging || travel() <= 0)
        return;
    // Example: horizontal, travel 80, thumb at 40 when pressed, drag by 20 gives (20 + 40) / 80 =
    // 0.75. A vertical fader inverts this because y grows downward.
    const float along = float(distance + dragOffset) / float(travel());
    setValue(vertical ? 1.0f - along : along, false, true);
}

void RFader::releaseAt(int x, int y)
{
    // A release without a drag (the press missed the thumb) jumps the value to the release point
    // as a final change.
    if (!dragging)
    {
        const float v = vertical ? yToValue(y) : xToValue(x);
        if (v != value && std::isfinite(v))
            moveTo(v, true);
        return;
    }
    dragging = false;
    if (delegate != nullptr)
        delegate->faderDragEnded(this);
}

void RFader::doubleClick()
{
    if (value != doubleClickValue)
        moveTo(doubleClickValue, true);
}

void RFader::wheel(float deltaX, float deltaY)
{
    float delta = deltaY;
    // A vertical fader always uses deltaY; a horizontal one takes deltaX only when it is above the
    // noise threshold.
    if (!vertical && std::abs(deltaX) > kHorizontalWheelThreshold)
        delta = deltaX;
    // A zero delta, or one too small to change the float value, sends nothing.
    if (value + delta == value)
        return;
    moveTo(value + delta, true);
}

void RFader::mouseDown(const juce::MouseEvent& e)
{
    const auto position = e.position.roundToInt();
    pressAt(vertical ? position.y : position.x);
}

void RFader::mouseDrag(const juce::MouseEvent& e)
{
    // The offset from the press point, not the absolute position, feeds dragBy.
    const auto offset = (e.position - e.mouseDownPosition).roundToInt();
    dragBy(vertical ? offset.y : offset.x);
}

void RFader::mouseUp(const juce::MouseEvent& e)
{
    releaseAt(e.x, e.y);
}

void RFader::mouseDoubleClick(const juce::MouseEvent&)
{
    doubleClick();
}

void RFader::mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails& wheelDetails)
{
    wheel(wheelDetails.deltaX, wheelDetails.deltaY);
}

void RFader::paint(juce::Graphics& g)
{
    if (!thumbImage.isValid() || !isEnabled())
        return;
    if (vertical)
        g.drawImageAt(thumbImage, 0, int(float(travelY()) * (1.0f - value)));
    else
        g.drawImageAt(thumbImage, int(float(travelX()) * value), 0);
}
