#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>

// The processor's own bypass switch, in place of the one JUCE's VST3 wrapper
// adds to a processor that has none. Hosts see no difference: the same name
// ("Bypass"), off by default, the last of the host parameters, outside the
// parameter tree, and the same VST3 parameter ID ('byps', under which hosts
// have stored automation and projects). While it is on the output is silent
// and no MIDI reaches the engine, as in JUCE's own bypassed processing.
//
// Having its own bypass makes the wrapper leave the "JUCEPrivateData" tail
// of a saved state unread (it holds nothing but JUCE's bypass value), so a
// tail forged in a project file never reaches JUCE's tree reader.
class CKovBypass : public juce::AudioParameterBool {
public:
    // The VST3 parameter ID JUCE gives the bypass it adds.
    static constexpr std::uint32_t kVst3ParameterId = 0x62797073;

    CKovBypass();
    ~CKovBypass() override = default;

    // Audio thread: when on, silences the block and returns true (the
    // processor then does nothing else with it). Never waits.
    bool bypassBlock(juce::AudioBuffer<float>& buffer) const;
};
