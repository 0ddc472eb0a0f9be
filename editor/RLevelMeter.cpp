/*
 * Implements a picture-based level meter. Levels fed in dB only ever raise the shown level, and
 * the shared driver registered in the constructor lowers it through decay. paint reveals a
 * left-anchored strip or a bottom-anchored block of the picture, sized by where the level sits
 * between minimum and maximum; in fade mode it fades the whole picture instead.
 */
#include "editor/RLevelMeter.h"

#include "editor/RLevelMeterDriver.h"

#include <cmath>

RLevelMeter::RLevelMeter(juce::Image meterImage)
{
    setImage(std::move(meterImage));
    setLevel(0.0f);
    setOpaque(false);
    RLevelMeterDriver::getInstance()->addMeter(this);
}

RLevelMeter::~RLevelMeter()
{
    // The driver may already be gone at shutdown, so it is looked up without creating a new one.
    if (auto* driver = RLevelMeterDriver::getInstanceWithoutCreating())
        driver->removeMeter(this);
}

void RLevelMeter::setImage(juce::Image newImage)
{
    image = std::move(newImage);
    setSize(image.getWidth(), image.getHeight());
    // A square picture counts as vertical.
    horizontal = image.getHeight() < image.getWidth();
    repaint();
}

void RLevelMeter::setFadeMode(bool fade)
{
    fadeMode = fade;
    repaint();
}

void RLevelMeter::setMinimum(float dB)
{
    minimumDb = dB;
    repaint();
}

void RLevelMeter::setMaximum(float dB)
{
    if (!(maximumDb > minimumDb))
        return;
    maximumDb = dB;
    repaint();
}

void RLevelMeter::setLevel(float dB)
{
    if (dB > levelDb)
    {
        levelDb = dB;
        repaint();
    }
}

void RLevelMeter::setLevelFromGain(float gain)
{
    // Example: a gain of 0.5 gives about -6 dB; a gain of 1e-6 gives -120 dB, which is raised to
    // -100.
    setLevel(gain > 0.0f ? std::max(20.0f * std::log10(gain), kSilenceDb) : kSilenceDb);
}

void RLevelMeter::decay()
{
    if (!isAtRest())
    {
        levelDb -= kDecayStepDb;
        repaint();
    }
}

float RLevelMeter::fractionOfRange(float numerator, float range)
{
    if (range == 0.0f)
        return numerator == 0.0f ? 0.0f : 1.0f;
    return std::min(1.0f, std::abs(numerator / range));
}

int RLevelMeter::litWidth(float dB) const
{
    // Example with the defaults (-30 to 0): at -15 dB, (-30 + 15) / -30 = 0.5, so half the width
    // is lit.
    return int(float(image.getWidth()) * fractionOfRange(minimumDb - dB, minimumDb - maximumDb));
}

int RLevelMeter::unlitHeight(float dB) const
{
    // Example with the defaults: at -6 dB the top 6 / 30 of the picture stays unlit; at -30 dB all
    // of it does.
    return int(float(image.getHeight()) * fractionOfRange(dB, minimumDb - maximumDb));
}

float RLevelMeter::fadeOpacity() const
{
    // Example: with a minimum of -30, a level of -15 gives opacity 0.5 and a level of 0 gives 1.
    return 1.0f - fractionOfRange(levelDb, minimumDb);
}

void RLevelMeter::paint(juce::Graphics& g)
{
    if (!image.isValid())
        return;

    g.setOpacity(1.0f);
    if (fadeMode)
    {
        g.setOpacity(fadeOpacity());
        g.drawImageAt(image, 0, 0);
    }
    else if (horizontal)
    {
        const int width = litWidth(levelDb);
        g.drawImage(image, 0, 0, width, image.getHeight(), 0, 0, width, image.getHeight());
    }
    else
    {
        const int top = unlitHeight(levelDb);
        const int rows = image.getHeight() - top;
        g.drawImage(image, 0, top, image.getWidth(), rows, 0, top, image.getWidth(), rows);
    }
}
