/*
 * Turns the value that MInstrument::readHeader returns for the file into a JUCE colour.
 */
#include "plugin/InstrumentColour.h"

#include "engine/instrument/MInstrument.h"

#include <string>

juce::Colour instrumentColour(const juce::String& path)
{
    std::string unused;
    return juce::Colour(static_cast<juce::uint32>(MInstrument::readHeader(path.toStdString(), unused, false)));
}
