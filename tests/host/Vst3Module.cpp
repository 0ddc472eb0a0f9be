/*
 * Loads a VST3 module with dlopen, calls ModuleEntry and then GetPluginFactory, and keeps the
 * handle, the entry result and the factory in the class's public fields. If dlopen fails, those
 * fields stay null and false, so the destructor does nothing.
 */
#include "Vst3Module.h"

#include <dlfcn.h>

namespace kovwin::host {

namespace {
using GetFactoryFunction = Steinberg::IPluginFactory* (*)();
using ModuleEntryFunction = bool (*)(void*);
using ModuleExitFunction = bool (*)();
} // namespace

Vst3Module::Vst3Module(const juce::File& module)
{
    // RTLD_NOW resolves every symbol at load time, and RTLD_LOCAL keeps the module's symbols out
    // of the global namespace.
    handle = dlopen(module.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return;
    if (auto entry = reinterpret_cast<ModuleEntryFunction>(dlsym(handle, "ModuleEntry")))
        entered = entry(handle);
    if (auto getFactory = reinterpret_cast<GetFactoryFunction>(dlsym(handle, "GetPluginFactory")))
        factory = getFactory();
}

Vst3Module::~Vst3Module()
{
    if (factory != nullptr)
        factory->release();
    if (entered)
        if (auto exit = reinterpret_cast<ModuleExitFunction>(dlsym(handle, "ModuleExit")))
            exit();
}

} // namespace kovwin::host
