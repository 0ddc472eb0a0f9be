#include "plugin/CKov.h"

#include "plugin/PluginIdentity.h"

CKov::BusesProperties CKov::defaultBuses()
{
    BusesProperties buses;
    for (int bus = 1; bus <= kovwin::identity::numOutputBuses; ++bus)
        buses = buses.withOutput("Output " + juce::String(bus), juce::AudioChannelSet::stereo(), true);
    return buses;
}

CKov::CKov()
    : juce::AudioProcessor(defaultBuses())
{
    productName = kovwin::identity::pluginName;
}

CKov::~CKov() = default;

const juce::String CKov::getName() const
{
    return productName;
}

// Only the first output pair carries the master effects, so it must be
// stereo; the other buses are taken in whatever layout the host proposes.
bool CKov::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

void CKov::prepareToPlay(double, int) {}

void CKov::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();
    midi.clear();
}

juce::AudioProcessorEditor* CKov::createEditor()
{
    return nullptr;
}
