/*
 * Shows one frame of a vertical filmstrip, chosen by where the level falls between the VU minimum
 * of -20 dB and the maximum.
 */
#include "editor/RVUMeter.h"

RVUMeter::RVUMeter(juce::Image meterImage) : RLevelMeter(std::move(meterImage))
{
    minimumDb = kVuMinimumDb;
    // Square pictures stacked from top to bottom. An image wider than tall
    // still holds one picture.
    if (image.getWidth() > 0)
        numFrames = std::max(1, image.getHeight() / image.getWidth());
    // The component is sized to one square frame.
    setSize(image.getWidth(), image.getWidth());
}

RVUMeter::~RVUMeter() = default;

void RVUMeter::setNumFrames(int n)
{
    if (n < 2 || n > image.getHeight())
        return;
    numFrames = n;
    setSize(image.getWidth(), image.getHeight() / n);
    repaint();
}

int RVUMeter::frameIndex() const
{
    const int frameHeight = image.getHeight() / numFrames;
    // A strip shorter than its frame count has zero-height frames, so frame 0 is returned instead
    // of dividing by zero.
    if (frameHeight <= 0)
        return 0;
    const float extent = fractionOfRange(levelDb, minimumDb - maximumDb);
    // Example: a strip 100 wide with 10 frames (1000 tall), at -10 dB in a -20..0 range: extent
    // 0.5 gives 900 * 0.5 / 100 = frame 4; 0 dB gives frame 9.
    return int(float(image.getHeight() - frameHeight) * (1.0f - extent) / float(frameHeight));
}

void RVUMeter::paint(juce::Graphics& g)
{
    const int frameHeight = image.getHeight() / numFrames;
    if (!image.isValid() || frameHeight <= 0)
        return;
    g.setOpacity(1.0f);
    g.drawImage(image, 0, 0, image.getWidth(), frameHeight, 0, frameIndex() * frameHeight, image.getWidth(),
                frameHeight);
}
