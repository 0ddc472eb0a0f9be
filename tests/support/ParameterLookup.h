#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <stdexcept>

namespace kovwin::test {

// A processor's parameter found by its ID. Header-only: the in-process tests
// look on the plug-in itself, the VST3 test host (with its own JUCE) on the
// instance it hosts, whose IDs are vst3Id's. Throws when there is none, which
// fails the test that asked.
inline int parameterIndex(const juce::AudioProcessor& processor, const juce::String& id)
{
    const auto& parameters = processor.getParameters();
    for (int i = 0; i < parameters.size(); ++i)
        if (auto* withId = dynamic_cast<const juce::HostedAudioProcessorParameter*>(parameters[i]);
            withId != nullptr && withId->getParameterID() == id)
            return i;
    throw std::runtime_error(("no parameter " + id).toStdString());
}

inline juce::HostedAudioProcessorParameter& parameterWithId(juce::AudioProcessor& processor, const juce::String& id)
{
    return dynamic_cast<juce::HostedAudioProcessorParameter&>(*processor.getParameters()[parameterIndex(processor, id)]);
}

// The ID a VST3 host knows a parameter or a group by: JUCE's wrapper hashes
// the ID string, so projects' automation depends on every byte of it.
inline juce::String vst3Id(const juce::String& idString)
{
    return juce::String(static_cast<int>(idString.hashCode() & 0x7fffffff));
}

} // namespace kovwin::test
