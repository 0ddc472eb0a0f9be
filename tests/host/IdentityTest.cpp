// What a VST3 host sees of the plug-in before and after creating it: the
// factory's records read straight from the module, and the buses and names
// reported through JUCE's hosting.
#include "HostFixture.h"
#include "Vst3Module.h"

#include <gtest/gtest.h>

#include <pluginterfaces/base/ipluginbase.h>

#include <dlfcn.h>

#include <cstdio>

#include <string>

using kovwin::host::BundleSandbox;
using OpenModule = kovwin::host::Vst3Module;

namespace {

// The class ID as its four 32-bit words in hexadecimal, independent of the
// platform's in-memory byte order.
std::string classIdHex(const Steinberg::TUID id)
{
    // The four words are read through FUID, so the expected strings need no per-platform byte
    // order.
    const Steinberg::FUID fuid = Steinberg::FUID::fromTUID(id);
    // 32 hex digits and the terminating NUL need 33 bytes.
    char text[40];
    std::snprintf(text, sizeof text, "%08X%08X%08X%08X", static_cast<unsigned>(fuid.getLong1()),
                  static_cast<unsigned>(fuid.getLong2()), static_cast<unsigned>(fuid.getLong3()),
                  static_cast<unsigned>(fuid.getLong4()));
    return text;
}

// Pairs a category with the class ID expected at the same factory index.
struct ExpectedClass {
    const char* category;
    const char* classId;
};

} // namespace

TEST(HostIdentity, ModuleExportsTheLinuxEntryPoints)
{
    BundleSandbox sandbox;
    OpenModule module(sandbox.moduleFile());
    // If the module failed to load, dlerror() puts the loader's reason into the failure message.
    ASSERT_NE(module.handle, nullptr) << dlerror();
    for (const char* symbol : { "GetPluginFactory", "ModuleEntry", "ModuleExit" })
        EXPECT_NE(dlsym(module.handle, symbol), nullptr) << symbol;
    EXPECT_TRUE(module.entered);
}

TEST(HostIdentity, FactoryNamesTheVendorWithAnEmptyMailAndUnicodeFlag)
{
    BundleSandbox sandbox;
    OpenModule module(sandbox.moduleFile());
    ASSERT_NE(module.factory, nullptr);
    Steinberg::PFactoryInfo info;
    ASSERT_EQ(module.factory->getFactoryInfo(&info), Steinberg::kResultOk);
    EXPECT_STREQ(info.vendor, "Dovrane");
    EXPECT_STREQ(info.email, "");
    EXPECT_EQ(info.flags, 16);
}

TEST(HostIdentity, FactoryOffersTheProcessorAndControllerClassesWithFixedIds)
{
    BundleSandbox sandbox;
    OpenModule module(sandbox.moduleFile());
    ASSERT_NE(module.factory, nullptr);
    Steinberg::IPluginFactory2* factory2 = nullptr;
    // queryInterface takes a reference on success, which the release() after the loop gives back.
    ASSERT_EQ(module.factory->queryInterface(Steinberg::IPluginFactory2::iid, reinterpret_cast<void**>(&factory2)),
              Steinberg::kResultOk);

    const ExpectedClass expected[] = {
        { "Audio Module Class", "ABCDEF019182FAEB514B6A7853746459" },
        { "Component Controller Class", "ABCDEF011234ABCD514B6A7853746459" },
    };
    // The order is fixed: index 0 must be the processor and index 1 the controller.
    ASSERT_EQ(factory2->countClasses(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(expected[i].category);
        Steinberg::PClassInfo2 info;
        ASSERT_EQ(factory2->getClassInfo2(i, &info), Steinberg::kResultOk);
        // The IDs are compared as text, so a mismatch prints both IDs in readable form.
        EXPECT_EQ(classIdHex(info.cid), expected[i].classId);
        EXPECT_EQ(info.cardinality, 0x7FFFFFFF);
        EXPECT_STREQ(info.category, expected[i].category);
        EXPECT_STREQ(info.name, "Quallow");
        EXPECT_EQ(info.classFlags, 2u);
        EXPECT_STREQ(info.subCategories, "Instrument");
        EXPECT_STREQ(info.vendor, "Dovrane");
        EXPECT_STREQ(info.version, "2.9.3");
        EXPECT_STREQ(info.sdkVersion, "VST 3.7.2");
    }
    factory2->release();
}

TEST(HostIdentity, ScanDescribesAnInstrumentWithThirtyTwoOutputsAndNoInputs)
{
    BundleSandbox sandbox;
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    // The scan must yield exactly one description: the controller class is not offered as a
    // separate plug-in.
    format.findAllTypesForFile(types, kovwin::host::hostPathOf(sandbox.bundle()));
    ASSERT_EQ(types.size(), 1);
    const auto& description = *types[0];
    EXPECT_EQ(description.name, "Quallow");
    EXPECT_EQ(description.manufacturerName, "Dovrane");
    EXPECT_EQ(description.category, "Instrument");
    EXPECT_EQ(description.version, "2.9.3");
    EXPECT_TRUE(description.isInstrument);
    EXPECT_EQ(description.numInputChannels, 0);
    // 32 is the 16 stereo output buses of the next test at 2 channels each.
    EXPECT_EQ(description.numOutputChannels, 32);
}

TEST(HostIdentity, InstanceHasSixteenActiveStereoOutputsAndMidiInputOnly)
{
    BundleSandbox sandbox;
    auto plugin = kovwin::host::loadPlugin(sandbox.bundle());
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(plugin->getName(), "Quallow");
    EXPECT_EQ(plugin->getBusCount(true), 0);
    // ASSERT, not EXPECT, because the loop below indexes 16 buses.
    ASSERT_EQ(plugin->getBusCount(false), 16);
    for (int bus = 0; bus < 16; ++bus) {
        const auto* output = plugin->getBus(false, bus);
        ASSERT_NE(output, nullptr);
        EXPECT_EQ(output->getName(), "Output " + juce::String(bus + 1));
        EXPECT_EQ(output->getCurrentLayout(), juce::AudioChannelSet::stereo()) << bus;
        EXPECT_TRUE(output->isEnabled()) << bus;
    }
    EXPECT_TRUE(plugin->acceptsMidi());
    EXPECT_FALSE(plugin->producesMidi());
    EXPECT_EQ(plugin->getTailLengthSeconds(), 0.0);
}

TEST(HostIdentity, InstanceRendersABlockIntoEveryOutput)
{
    BundleSandbox sandbox;
    auto plugin = kovwin::host::loadPlugin(sandbox.bundle());
    ASSERT_NE(plugin, nullptr);
    // The instance must be prepared before processBlock and released after it.
    plugin->prepareToPlay(44100.0, 256);
    // Each of the 32 channels is filled with 0.25, so silence afterwards shows the block overwrote
    // every output rather than leaving what the host put there.
    juce::AudioBuffer<float> buffer(32, 256);
    for (int ch = 0; ch < 32; ++ch)
        juce::FloatVectorOperations::fill(buffer.getWritePointer(ch), 0.25f, 256);
    juce::MidiBuffer midi;
    plugin->processBlock(buffer, midi);
    // Nothing is loaded in an empty instrument folder, so the outputs are silent.
    for (int ch = 0; ch < 32; ++ch)
        EXPECT_EQ(buffer.getMagnitude(ch, 0, 256), 0.0f) << ch;
    plugin->releaseResources();
}
