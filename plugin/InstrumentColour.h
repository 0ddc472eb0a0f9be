#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

// [any] but the audio thread: the background colour an instrument file's
// header names, for the loading overlay; reads the file's header.
juce::Colour instrumentColour(const juce::String& path);
