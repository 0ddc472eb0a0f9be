#include "plugin/CKovBypass.h"

namespace {

// JUCE's VST3 wrapper derives a parameter's VST3 ID from the hash of its ID
// string (juce::String::hashCode); this string's hash is the ID of the
// wrapper's own bypass, so the switch keeps the number hosts know it by.
constexpr const char* kParameterId = "bypass_apweytos";

} // namespace

CKovBypass::CKovBypass() : juce::AudioParameterBool(juce::ParameterID(kParameterId), "Bypass", false)
{
    jassert(static_cast<std::uint32_t>(juce::String(kParameterId).hashCode()) == kVst3ParameterId);
}

bool CKovBypass::bypassBlock(juce::AudioBuffer<float>& buffer) const
{
    if (!get())
        return false;
    buffer.clear();
    return true;
}
