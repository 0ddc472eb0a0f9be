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
// A saved state keeps it where JUCE keeps the bypass it adds, in the
// "JUCEPrivateData" tail the VST3 wrapper appends, in the same bytes. The
// (patched) wrapper reads it back with kovwin::readBypassFromPrivateState,
// never with JUCE's tree reader, which a tail forged in a project file could
// make allocate gigabytes or recurse without end; a restore sets it before
// the edit controller copies the processor's values.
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
