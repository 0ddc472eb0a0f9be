/*
 * Checks, through public fields, what a newly constructed engine holds: one active, current
 * default group, 32 voices and voice slots, default name and author, no image, a fixed-size layout
 * and a unity gain target.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/MInstrument.h"

TEST(MInstrumentLifecycle, NewEngineHasOneActiveCurrentDefaultGroupAndThirtyTwoVoices)
{
    auto engine = std::make_unique<MInstrument>();
    ASSERT_EQ(engine->groupCount(), 1);
    EXPECT_EQ(engine->groups[0]->name, "Default Group");
    EXPECT_TRUE(engine->isGroupActive(engine->groups[0].get()));
    EXPECT_EQ(engine->currentGroupIndex(), 0);
    EXPECT_EQ(engine->voices.size(), 32u);
    EXPECT_EQ(engine->voiceSlots.size(), 32u);
    EXPECT_EQ(engine->name, "Untitled");
    EXPECT_EQ(engine->author, "Quorvane");
    EXPECT_EQ(engine->imageData, nullptr);
    EXPECT_EQ(engine->imageLength, 0);
    EXPECT_EQ(engine->layoutXml.size(), 1036u);
    EXPECT_FLOAT_EQ(engine->gainTarget, 1.0f);
}
