/*
 * Draws a faint ring of petals and steps a bright petal around it. paint sizes one rounded petal
 * from the component's bounds and fills it at every angle but the last. Each timer tick then
 * creates a ProgressPetal at the next angle, and the petal fades out as it is deleted. The petal's
 * size, place and pivot are set only in paint, so petalTransform and addPetal use the values of
 * the most recent paint.
 */
#include "editor/CSpinner.h"

namespace
{
// One twelfth of a turn, as single precision accumulates it: thirteen angles
// fit below one turn, the last 0.0004 turns short of the first.
constexpr float kAngleStep = 0.0833f;
constexpr float kTwoPi = 6.2831855f;
constexpr juce::uint8 kFaintAlpha = 0x4c;
constexpr juce::uint8 kSteppingAlpha = 0xcc;
// Petal proportions relative to the spinner's size.
constexpr float kPetalWidthDivisor = 11.0f;
constexpr float kPetalHeightDivisor = 3.8f;
constexpr float kCornerDivisor = 40.0f;
constexpr float kPivotDivisor = 1.1f;

juce::Colour petalColour(juce::uint8 alpha)
{
    return juce::Colours::darkgrey.withAlpha(alpha);
}
} // namespace

CSpinner::CSpinner()
{
    // Yields 0, 0.0833 and so on up to 12 × 0.0833 = 0.9996, thirteen angles, the last almost the
    // same position as the first.
    for (float angle = 0.0f; angle <= 1.0f; angle += kAngleStep)
        angles.add(angle);
    // Caching works because the ring changes only with the size; stepping petals are separate
    // children.
    setBufferedToImage(true);
}

CSpinner::~CSpinner()
{
    // Stops the ticks so no petal is added to a spinner being destroyed.
    stopTimer();
}

juce::Point<float> CSpinner::rotationPivot() const
{
    return { petalX + petalWidth * 0.5f, petalY - petalHeight / kPivotDivisor };
}

juce::AffineTransform CSpinner::petalTransform(int i) const
{
    const auto pivot = rotationPivot();
    return juce::AffineTransform::rotation(angles[i] * kTwoPi, pivot.x, pivot.y);
}

void CSpinner::paint(juce::Graphics& g)
{
    const float w = float(getWidth());
    const float h = float(getHeight());
    petalWidth = w / kPetalWidthDivisor;
    petalHeight = h / kPetalHeightDivisor;
    petalX = w * 0.5f - petalWidth * 0.5f;
    petalY = h - petalHeight;

    const float corner = h / kCornerDivisor;
    petalPath.clear();
    petalPath.addRoundedRectangle(petalX, petalY, petalWidth, petalHeight, corner, corner, true, true, true, true);

    g.setColour(petalColour(kFaintAlpha));
    // Skips the last angle, which would overlap the first, so twelve petals are drawn.
    for (int i = 0; i < angles.size() - 1; ++i)
        g.fillPath(petalPath, petalTransform(i));
}

void CSpinner::visibilityChanged()
{
    if (isVisible())
        startTimer(kStepMs);
    else
        stopTimer();
}

void CSpinner::timerCallback()
{
    // Cycles through 1 to 12 and never returns to 0: angle 12 stands in for the top position, so
    // after index 12 comes 1.
    index = index < angles.size() - 1 ? index + 1 : 1;
    addPetal();
}

void CSpinner::addPetal()
{
    auto petal = std::make_unique<ProgressPetal>();
    petal->transform = petalTransform(index);
    petal->path = petalPath;
    petal->setVisible(true);
    addAndMakeVisible(*petal);
    petal->setBounds(getLocalBounds());
    // Deleted at once, still a child: its destructor leaves the fading image
    // behind.
    petal.reset();
}

CSpinner::ProgressPetal::~ProgressPetal()
{
    // Only a petal on screen fades: the animator's proxy is a snapshot left in the parent that
    // outlives the petal, while the petal itself is hidden at once.
    if (isShowing())
    {
        juce::Desktop::getInstance().getAnimator().animateComponent(this, getBounds(), 0.0f, kFadeMs, true, 1.0,
                                                                     1.0);
        setVisible(false);
    }
}

void CSpinner::ProgressPetal::paint(juce::Graphics& g)
{
    // The path stays empty until the spinner's first paint, so a petal made before then draws
    // nothing.
    if (g.getClipBounds().isEmpty() || path.isEmpty())
        return;
    g.setColour(petalColour(kSteppingAlpha));
    g.fillPath(path, transform);
}
