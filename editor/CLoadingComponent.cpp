/*
 * A full-size overlay that fills its area with one colour and stacks a spinner, a hint label and a
 * progress bar in a column centred on the component. The progress bar is built around the public
 * progress member and reads that value by reference, so setting progress is all a loader has to
 * do. setBackgroundColour re-tints the children to contrast with the fill.
 */
#include "editor/CLoadingComponent.h"

namespace
{
constexpr int kSpinnerSize = 50;
constexpr int kHintHeight = 50;
constexpr int kBarHeight = 25;
constexpr int kBarInset = 50;
constexpr int kGap = 10;
// Spinner, gap, hint, gap, bar: the block is centred on this height.
constexpr int kBlockHeight = 125;
constexpr float kHintContrast = 0.7f;
constexpr float kBarContrast = 0.5f;
} // namespace

CLoadingComponent::CLoadingComponent()
{
    setOpaque(false);
    // Set before the bar is built, because the bar holds a reference to this value; -1 starts it
    // indeterminate.
    progress = -1.0;

    progressBar = std::make_unique<juce::ProgressBar>(progress);
    addAndMakeVisible(*progressBar);

    hintLabel = std::make_unique<juce::Label>("Hint", "Please wait...");
    hintLabel->setJustificationType(juce::Justification::centred);
    addAndMakeVisible(*hintLabel);

    spinner = std::make_unique<CSpinner>();
    addAndMakeVisible(*spinner);

    backgroundColour = juce::Colour(kDefaultBackground);
}

CLoadingComponent::~CLoadingComponent() = default;

void CLoadingComponent::setBackgroundColour(juce::Colour colour)
{
    backgroundColour = colour;
    hintLabel->setColour(juce::Label::textColourId, colour.contrasting(kHintContrast));
    progressBar->setColour(juce::ProgressBar::foregroundColourId, colour.contrasting(kBarContrast));
    progressBar->setColour(juce::ProgressBar::backgroundColourId, colour);
    repaint();
}

void CLoadingComponent::showIn(juce::Component& parent)
{
    setVisible(true);
    // Added to the parent and raised above its siblings without taking keyboard focus (false),
    // then sized to the parent's current area.
    parent.addAndMakeVisible(*this);
    toFront(false);
    setBounds(0, 0, parent.getWidth(), parent.getHeight());
}

void CLoadingComponent::hide()
{
    setVisible(false);
}

void CLoadingComponent::paint(juce::Graphics& g)
{
    g.fillAll(backgroundColour);
}

void CLoadingComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // Centred horizontally; the spinner's top is set from the block height, and the hint and the
    // bar follow below it, each separated by kGap.
    spinner->setBounds((w - kSpinnerSize) / 2, (h - kBlockHeight) / 2, kSpinnerSize, kSpinnerSize);
    hintLabel->setBounds(0, spinner->getBottom() + kGap, w, kHintHeight);
    // The bar is inset 50 pixels on each side: in a 400-wide overlay it is 300 wide, starting at x
    // = 50.
    progressBar->setBounds(kBarInset, hintLabel->getBottom() + kGap, w - 2 * kBarInset, kBarHeight);
}
