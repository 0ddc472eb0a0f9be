// Every kind of host holds the values that play: one that hears only edits
// and restarts and reads the values back (as Qtractor), and one that hears
// only the output parameter changes of its blocks (as Ardour). Each chooses
// a program, saves, and reopens the project in a new instance, which then
// holds the same values and plays the chosen instrument. A load is never
// the user's edit: neither hears one.
#include "HostFixture.h"
#include "RawVst3Host.h"

#include "tools/instrument-writer/DemoInstrument.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

using kovwin::host::RawVst3Host;
using Listens = RawVst3Host::Listens;

constexpr int kNote = 69;
constexpr int kChosen = 2;
constexpr double kValueTolerance = 1e-6;

// Three programs whose own settings differ in level, filter, effects and
// the first group's tuning, so that values left from one program on
// another are heard.
struct Program {
    const char* file;
    float volume;
    float cutoff;
    int reverb;
    int delay;
    float groupTune;
};
const Program kPrograms[] = {
    { "1 Plain.tak", -3.0f, 1.0f, 0, 0, 0.0f },
    { "2 Dark.tak", -9.0f, 0.4f, 0, 1, -12.0f },
    { "3 Bright.tak", -18.0f, 0.8f, 1, 0, 12.0f },
};

float decibels(float level)
{
    return 20.0f * std::log10(std::max(level, 1e-9f));
}

class HostKinds : public testing::TestWithParam<Listens> {
protected:
    void SetUp() override
    {
        for (const auto& program : kPrograms) {
            auto spec = kovwin::writer::makeDemoInstrument();
            spec.settings.volume = program.volume;
            spec.settings.filterCutoff = program.cutoff;
            spec.settings.reverbEnabled = program.reverb;
            spec.settings.delayEnabled = program.delay;
            spec.groups.at(0).settings.tune = program.groupTune;
            ASSERT_TRUE(kovwin::writer::writeInstrument(pathOf(program), spec));
        }
    }

    std::string pathOf(const Program& program) const
    {
        return sandbox.instrumentFolder().getChildFile(program.file).getFullPathName().toStdString();
    }

    std::unique_ptr<RawVst3Host> create() const
    {
        auto host = std::make_unique<RawVst3Host>(sandbox.moduleFile(), GetParam());
        return host->isRunning() ? std::move(host) : nullptr;
    }

    // Runs the host until the plug-in's state names the program's
    // instrument, it plays, and the host's copy has held every value the
    // plug-in answers for a while (a load's values arrive after its sound).
    static bool settle(RawVst3Host& host, const std::string& path)
    {
        constexpr int kQuietRounds = 10;
        int quiet = 0;
        return host.runUntil(
            [&] {
                if (host.statePath() != path || host.noteLevel(kNote) <= 0.0f)
                    quiet = 0;
                else
                    quiet = differences(host).empty() ? quiet + 1 : 0;
                return quiet >= kQuietRounds;
            },
            kovwin::host::kLoadWaitMs);
    }

    static int indexOf(RawVst3Host& host, const std::string& title)
    {
        for (int i = 0; i < host.parameterCount(); ++i)
            if (host.titleOf(i) == title)
                return i;
        return -1;
    }

    // The chosen program's own values, as the host shows them.
    static void expectChosenProgramsValues(RawVst3Host& host, const std::vector<double>& values)
    {
        const auto& chosen = kPrograms[kChosen];
        const struct {
            const char* title;
            double expected;
        } own[] = {
            { "Gain", (chosen.volume + 60.0) / 66.0 },
            { "Reverb Enable", static_cast<double>(chosen.reverb) },
            { "Delay Enable", static_cast<double>(chosen.delay) },
        };
        for (const auto& value : own) {
            const int index = indexOf(host, value.title);
            ASSERT_GE(index, 0) << value.title;
            EXPECT_NEAR(values[static_cast<std::size_t>(index)], value.expected, 1e-5) << value.title;
        }
        EXPECT_NEAR(values[static_cast<std::size_t>(host.programIndex())], host.programValue(kChosen), kValueTolerance);
    }

    static void report(const char* moment, RawVst3Host& host)
    {
        const auto heard = host.heard();
        std::cout << (GetParam() == Listens::editsAndRestarts ? "edits-and-restarts" : "output-changes") << " host, "
                  << moment << ": restarts on its UI thread " << heard.restartsOnUiThread << ", on another thread "
                  << heard.restartsElsewhere << "; edits " << heard.editsOnUiThread + heard.editsElsewhere
                  << "; output changes " << heard.outputChanges << "\n";
    }

    // "Gain: host 0.5, plug-in 0.9; " for every value the two hold apart.
    static std::string differences(RawVst3Host& host)
    {
        const auto held = host.hostValues();
        const auto answered = host.pluginValues();
        std::string text;
        for (int i = 0; i < host.parameterCount(); ++i)
            if (std::abs(held[static_cast<std::size_t>(i)] - answered[static_cast<std::size_t>(i)]) > kValueTolerance)
                text += host.titleOf(i) + ": host " + std::to_string(held[static_cast<std::size_t>(i)]) + ", plug-in "
                      + std::to_string(answered[static_cast<std::size_t>(i)]) + "; ";
        return text;
    }

    kovwin::host::BundleSandbox sandbox;
};

TEST_P(HostKinds, AChosenProgramIsSavedWithItsOwnValuesAndReopensPlayingIt)
{
    RawVst3Host::Project project;
    float chosenLevel = 0.0f;
    float firstLevel = 0.0f;
    std::vector<double> chosenValues;
    {
        auto host = create();
        ASSERT_NE(host, nullptr);
        ASSERT_GE(host->programIndex(), 0);
        // The first program loads on its own: the host must hear its values.
        EXPECT_TRUE(settle(*host, pathOf(kPrograms[0]))) << differences(*host);
        firstLevel = host->noteLevel(kNote);

        host->chooseProgram(kChosen);
        EXPECT_TRUE(settle(*host, pathOf(kPrograms[kChosen]))) << differences(*host);
        chosenValues = host->pluginValues();
        expectChosenProgramsValues(*host, chosenValues);
        chosenLevel = host->noteLevel(kNote);
        project = host->save();
        EXPECT_EQ(host->heard().editsOnUiThread + host->heard().editsElsewhere, 0) << "a load is no edit";
        report("first load and program change", *host);
    }
    // The two programs' levels differ enough for the level to tell them apart.
    ASSERT_GT(std::abs(decibels(chosenLevel) - decibels(firstLevel)), 6.0f);
    for (std::size_t i = 0; i < chosenValues.size(); ++i)
        EXPECT_NEAR(project.values[i], chosenValues[i], kValueTolerance) << "saved value " << i;

    auto reopened = create();
    ASSERT_NE(reopened, nullptr);
    reopened->restore(project);
    EXPECT_TRUE(settle(*reopened, pathOf(kPrograms[kChosen]))) << differences(*reopened);
    const auto values = reopened->pluginValues();
    for (int i = 0; i < reopened->parameterCount(); ++i)
        EXPECT_NEAR(values[static_cast<std::size_t>(i)], chosenValues[static_cast<std::size_t>(i)], kValueTolerance)
            << reopened->titleOf(i);
    expectChosenProgramsValues(*reopened, reopened->hostValues());
    EXPECT_NEAR(decibels(reopened->noteLevel(kNote)), decibels(chosenLevel), 0.5f);
    EXPECT_EQ(reopened->heard().editsOnUiThread + reopened->heard().editsElsewhere, 0) << "a load is no edit";
    report("reopened", *reopened);
}

std::string kindName(const testing::TestParamInfo<Listens>& kind)
{
    return kind.param == Listens::editsAndRestarts ? "EditsAndRestarts" : "OutputChanges";
}

INSTANTIATE_TEST_SUITE_P(Kinds, HostKinds, testing::Values(Listens::editsAndRestarts, Listens::outputChanges),
                         kindName);

} // namespace
