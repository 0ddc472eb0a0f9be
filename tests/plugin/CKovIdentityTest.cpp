/*
 * Checks the processor's fixed identity: which output bus layouts it accepts, what it reports to a
 * host about its name, MIDI, tail, editor and buses, and that each instance made through the
 * host's factory raises the process's soft open-file limit. Every test runs inside a fixture whose
 * member keeps JUCE's GUI and message system initialised for that test's lifetime.
 */
#include "plugin/CKov.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <memory>

// The host-facing factory, declared here so the last test can create the processor the way a host
// would.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace {

using Set = juce::AudioChannelSet;

struct LayoutCase {
    const char* name;
    Set firstOutput;
    Set otherOutputs;
    bool supported;
};

class CKovIdentity : public testing::Test {
protected:
    juce::ScopedJuceInitialiser_GUI juce;
};

TEST_F(CKovIdentity, AcceptsExactlyTheLayoutsWhoseFirstOutputIsStereo)
{
    const LayoutCase cases[] = {
        { "all stereo", Set::stereo(), Set::stereo(), true },
        { "others mono", Set::stereo(), Set::mono(), true },
        { "others disabled", Set::stereo(), Set::disabled(), true },
        { "first mono", Set::mono(), Set::stereo(), false },
        { "first 5.1", Set::create5point1(), Set::stereo(), false },
        { "first disabled", Set::disabled(), Set::stereo(), false },
    };
    CKov processor;
    for (const auto& c : cases) {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add(c.firstOutput);
        // Buses 1 to 15 all take the case's second set, giving the 16 output buses the processor
        // reports.
        for (int bus = 1; bus < 16; ++bus)
            layout.outputBuses.add(c.otherOutputs);
        // Input buses are never examined.
        layout.inputBuses.add(Set::mono());
        EXPECT_EQ(processor.isBusesLayoutSupported(layout), c.supported) << c.name;
    }
}

TEST_F(CKovIdentity, PresentsItselfAsAnInstrumentWithSixteenStereoOutputs)
{
    CKov processor;
    EXPECT_EQ(processor.getName(), "Quallow");
    EXPECT_TRUE(processor.acceptsMidi());
    EXPECT_FALSE(processor.producesMidi());
    EXPECT_FALSE(processor.isMidiEffect());
    EXPECT_FALSE(processor.supportsMPE());
    EXPECT_EQ(processor.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE(processor.hasEditor());
    EXPECT_EQ(processor.getBusCount(true), 0);
    // An assertion, because the last check dereferences bus 15 and would crash if fewer buses
    // existed.
    ASSERT_EQ(processor.getBusCount(false), 16);
    // 16 stereo buses of 2 channels each give 32.
    EXPECT_EQ(processor.getTotalNumOutputChannels(), 32);
    EXPECT_EQ(processor.getBus(false, 15)->getName(), "Output 16");
}

TEST_F(CKovIdentity, EveryCreatedInstanceRaisesTheOpenFileLimit)
{
    rlimit limit {};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    // The target is 2048 capped by the hard limit: a hard limit of 1024 gives 1024, an unlimited
    // one gives 2048.
    const rlim_t wanted = limit.rlim_max == RLIM_INFINITY ? 2048 : std::min<rlim_t>(2048, limit.rlim_max);
    for (int instance = 0; instance < 2; ++instance) {
        // Lower the soft limit again so each creation has something to raise.
        rlimit lowered = limit;
        // The lowered soft limit is 256, or the target if that is smaller, so it never exceeds the
        // target.
        lowered.rlim_cur = std::min<rlim_t>(256, wanted);
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
        std::unique_ptr<juce::AudioProcessor> processor(createPluginFilter());
        ASSERT_NE(dynamic_cast<CKov*>(processor.get()), nullptr);
        rlimit after {};
        ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &after), 0);
        // The soft limit must end exactly at the target, on the first creation and on the second
        // alike.
        EXPECT_EQ(after.rlim_cur, wanted);
    }
}

} // namespace
