#pragma once

#include <juce_core/juce_core.h>

#include <pluginterfaces/base/ipluginbase.h>

namespace kovwin::host {

// Opens a VST3 module as a host does (ModuleEntry, GetPluginFactory) and
// closes it again (ModuleExit) when it goes.
class Vst3Module {
public:
    explicit Vst3Module(const juce::File& module);
    ~Vst3Module();
    Vst3Module(const Vst3Module&) = delete;
    Vst3Module& operator=(const Vst3Module&) = delete;

    void* handle = nullptr;
    bool entered = false;
    Steinberg::IPluginFactory* factory = nullptr;
};

} // namespace kovwin::host
