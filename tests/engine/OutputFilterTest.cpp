/*
 * Checks how the engine turns its filter settings into the two output biquad sections. Each case
 * sets filterType and filterCutoff on a fresh engine, calls deriveSettings, and compares
 * filterLeft and filterRight byte for byte with a section designed directly. The cutoff runs
 * linearly from 20 to 20000 Hz, engine type n designs with type n - 1, and types of zero or below
 * leave default sections. Hostile values are checked only for finite output.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "engine/instrument/MInstrument.h"
#include "support/StageSteps.h"

namespace {

using kovwin::test::processed;

bool sameSection(const MBiquad& a, const MBiquad& b)
{
    // Comparing raw bytes demands bit-identical coefficients and identical remaining state, which
    // a floating tolerance would hide.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

MBiquad reference(int type, double hz, double rate)
{
    MBiquad section;
    // The reference always passes 1.0 and 0.0 as the last two arguments, so the engine must design
    // with those too for the bytes to match.
    section.design(type, hz, rate, 1.0, 0.0);
    return section;
}

} // namespace

TEST(OutputFilter, CutoffMapsOntoWholeHertzFromTwentyToTwentyThousand)
{
    struct Case {
        std::int32_t filterType;
        float cutoff;
        double hz;
    };
    // Worked cases: cutoff 0.5 gives 20 + 0.5 * 19980 = 10010 Hz, and 0.25 gives 20 + 4995 = 5015
    // Hz. A fresh engine designs at 44100 Hz.
    const Case cases[] = {
        {1, 0.0f, 20.0},
        {1, 0.5f, 10010.0},
        {1, 1.0f, 20000.0},
        {2, 0.25f, 5015.0},
        {2, 1.0f, 20000.0},
    };
    for (const Case& c : cases) {
        auto engine = std::make_unique<MInstrument>();
        engine->settings().filterType = c.filterType;
        engine->settings().filterCutoff = c.cutoff;
        engine->deriveSettings();
        const MBiquad expected = reference(c.filterType - 1, c.hz, 44100.0);
        EXPECT_TRUE(sameSection(engine->filterLeft(), expected)) << c.filterType << " " << c.cutoff;
        EXPECT_TRUE(sameSection(engine->filterRight(), expected)) << c.filterType << " " << c.cutoff;
    }
}

TEST(OutputFilter, FilterTypeZeroOrBelowDesignsNothing)
{
    // Every value down to -100 designs nothing, so both sections equal a default-constructed
    // MBiquad.
    for (std::int32_t type : {0, -1, -100}) {
        auto engine = std::make_unique<MInstrument>();
        engine->settings().filterType = type;
        engine->settings().filterCutoff = 0.3f;
        engine->deriveSettings();
        EXPECT_TRUE(sameSection(engine->filterLeft(), MBiquad{})) << type;
        EXPECT_TRUE(sameSection(engine->filterRight(), MBiquad{})) << type;
    }
}

TEST(OutputFilter, HostileFilterSettingsGiveSectionsWithFiniteOutput)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        std::int32_t filterType;
        float cutoff;
    };
    const Case cases[] = {
        {1, nan}, {1, inf}, {1, -inf}, {1, -5.0f}, {2, 1.0e30f}, {10, 0.5f}, {2147483647, 0.5f},
    };
    for (const Case& c : cases) {
        auto engine = std::make_unique<MInstrument>();
        engine->settings().filterType = c.filterType;
        engine->settings().filterCutoff = c.cutoff;
        engine->deriveSettings();
        // This is a copy, so running it does not disturb the engine's sections.
        MBiquad filter = engine->filterLeft();
        float y = 0.0f;
        for (int i = 0; i < 4000; ++i)
            y = processed(filter, (i % 5) * 0.5f - 1.0f);
        EXPECT_TRUE(std::isfinite(y)) << c.filterType << " " << c.cutoff;
    }
}
