// The 93 host parameters as a VST3 host sees them: order, IDs (the host's
// IDs are hashes of the ID strings, so projects' automation depends on every
// byte), names, labels, groups, steps and defaults.
#include "HostFixture.h"

#include "tests/support/ParameterLookup.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using kovwin::test::vst3Id;

// One parameter as the host should see it, at the same position in the host's list.
struct Expected {
    juce::String id;
    juce::String name;
    juce::String label;
    std::vector<std::pair<juce::String, juce::String>> groups; // (ID string, name), outermost first
    // A switch reports two steps; every other parameter reports JUCE's default step count.
    bool isSwitch;
    // Normalised to 0..1, as getDefaultValue() returns it.
    float defaultNormalised;
};

// Builds the rows in the host's order: 6 instrument parameters, then 17 effect parameters (4 + 4 +
// 4 + 5), then 70 group parameters (10 groups of 7). That makes 93.
std::vector<Expected> expectedParameters()
{
    std::vector<Expected> all;
    const std::pair<juce::String, juce::String> instrument { "instrument", "Instrument Parameters" };
    all.push_back({ "2", "Gain", "dB", { instrument }, false, 60.0f / 66.0f });
    all.push_back({ "3", "Pan", "", { instrument }, false, 0.5f });
    // The order is the host's listing, not numeric ID order: "1" comes after "2" and "3".
    all.push_back({ "1", "Glide Time", "s", { instrument }, false, 0.0f });
    all.push_back({ "10", "Filter Cutoff Frequency", "", { instrument }, false, 1.0f });
    all.push_back({ "4", "LFO Rate", "hz", { instrument }, false, 0.999f / 19.999f });
    all.push_back({ "5", "LFO Depth", "", { instrument }, false, 1.0f });

    const std::pair<juce::String, juce::String> fxs { "fxs", "Effect Parameters" };
    struct Row { const char* id; const char* name; const char* label; };
    // Each effect's subgroup, with its ID string, name and parameters. The first row is always the
    // effect's enable.
    const struct {
        const char* id;
        const char* name;
        std::vector<Row> rows;
    } effects[] = {
        { "dist", "Distortion Parameters",
          { { "200", "Distortion Enable", "" }, { "400", "Distortion Drive", "" }, { "401", "Distortion Gain", "" },
            { "402", "Distortion Mix", "" } } },
        { "delay", "Delay Parameters",
          { { "201", "Delay Enable", "" }, { "405", "Delay Time", "s" }, { "406", "Delay Feedback", "" },
            { "407", "Delay Mix", "" } } },
        { "chorus", "Chorus Parameters",
          { { "202", "Chorus Enable", "" }, { "409", "Chorus Mod", "" }, { "408", "Chorus Frequency", "" },
            { "410", "Chorus Mix", "" } } },
        { "reverb", "Reverb Parameters",
          { { "203", "Reverb Enable", "" }, { "411", "Reverb Size", "" }, { "412", "Reverb Damping", "" },
            { "413", "Reverb Width", "" }, { "414", "Reverb Mix", "" } } },
    };
    // i == 0 marks the enable row as the switch, and every effect parameter defaults to 0.
    for (const auto& effect : effects)
        for (std::size_t i = 0; i < effect.rows.size(); ++i)
            all.push_back({ effect.rows[i].id, effect.rows[i].name, effect.rows[i].label,
                            { fxs, { effect.id, effect.name } }, i == 0, 0.0f });

    const std::pair<juce::String, juce::String> groups { "groups", "Group Parameters" };
    const Row groupRows[] = { { "100", "Gain", "dB" }, { "106", "Pan", "" }, { "107", "Tune", "semitone" },
                              { "101", "Attack", "" }, { "102", "Decay", "" }, { "103", "Sustain", "" },
                              { "104", "Release", "" } };
    const float groupDefaults[] = { 60.0f / 66.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f };
    // The groups are numbered from 1 in names but from 0 in IDs. For k = 1 and "Tune", the ID is
    // "0 107" and the name is "Group 1 Tune".
    for (int k = 1; k <= 10; ++k) {
        const juce::String prefix = "Group " + juce::String(k) + " ";
        for (int i = 0; i < 7; ++i)
            all.push_back({ juce::String(k - 1) + " " + groupRows[i].id, prefix + groupRows[i].name, groupRows[i].label,
                            { groups, { prefix, prefix + " Parameters" } }, false, groupDefaults[i] });
    }
    return all;
}

TEST(HostParameters, TheHostSeesAll93InOrderWithTheirIdsNamesLabelsGroupsStepsAndDefaults)
{
    kovwin::host::BundleSandbox sandbox;
    auto plugin = kovwin::host::loadPlugin(sandbox.bundle());
    ASSERT_NE(plugin, nullptr);
    const auto expected = expectedParameters();
    // Checks the table itself before indexing it by i up to 92.
    ASSERT_EQ(expected.size(), 93u);
    const auto& parameters = plugin->getParameters();
    // Strictly greater, because the bypass follows at index 93.
    ASSERT_GT(parameters.size(), 93);
    auto& tree = plugin->getParameterTree();

    for (int i = 0; i < 93; ++i) {
        const auto& want = expected[static_cast<std::size_t>(i)];
        auto* p = parameters[i];
        SCOPED_TRACE(want.name);
        // Only a hosted parameter carries the ID the host uses. That ID is derived from the ID
        // string, so it is compared through vst3Id.
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(p);
        ASSERT_NE(hosted, nullptr);
        EXPECT_EQ(hosted->getParameterID(), vst3Id(want.id));
        // The limit of 100 is above every expected name's length, so no name is shortened.
        EXPECT_EQ(p->getName(100), want.name);
        EXPECT_EQ(p->getLabel(), want.label);
        EXPECT_EQ(p->getNumSteps(), want.isSwitch ? 2 : juce::AudioProcessor::getDefaultNumParameterSteps());
        EXPECT_NEAR(p->getDefaultValue(), want.defaultNormalised, 1e-6f);
        // The path lists the enclosing groups outermost first, the same order as want.groups.
        const auto path = tree.getGroupsForParameter(p);
        // An ASSERT here prevents the loop below from reading past want.groups.
        ASSERT_EQ(static_cast<std::size_t>(path.size()), want.groups.size());
        for (int g = 0; g < path.size(); ++g) {
            EXPECT_EQ(path[g]->getID(), vst3Id(want.groups[static_cast<std::size_t>(g)].first));
            EXPECT_EQ(path[g]->getName(), want.groups[static_cast<std::size_t>(g)].second);
        }
    }
    // Then, outside the tree, the bypass, with the VST3 ID of the one JUCE's
    // wrapper adds ('byps'): projects' bypass automation keeps its target.
    EXPECT_EQ(parameters[93]->getName(100), "Bypass");
    // The bypass must be the same object the processor reports as its bypass, not merely a
    // parameter with that name.
    EXPECT_EQ(plugin->getBypassParameter(), parameters[93]);
    auto* bypass = dynamic_cast<juce::HostedAudioProcessorParameter*>(parameters[93]);
    ASSERT_NE(bypass, nullptr);
    // The hosted ID appears as the decimal string of the 32-bit value.
    EXPECT_EQ(bypass->getParameterID(), juce::String(0x62797073));
    // 0 normalised is "not bypassed".
    EXPECT_EQ(bypass->getDefaultValue(), 0.0f);
}

} // namespace
