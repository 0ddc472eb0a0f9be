#pragma once

#include <juce_graphics/juce_graphics.h>

class MInstrument;

namespace kovwin::snapshot {

// The engine's player panel as the editor builds it, drawn at scale 1 into
// an image (null when the layout gives the panel no size). Layout problems
// are collected into problems instead of being shown. Message thread.
juce::Image renderPanel(MInstrument& engine, juce::StringArray& problems);

} // namespace kovwin::snapshot
