// The snapshot tool's rendering of the built-in panel.
#include "engine/instrument/MInstrument.h"
#include "tools/snapshot/PanelSnapshot.h"

#include <gtest/gtest.h>

#include <set>

namespace
{

TEST(PanelSnapshot, RendersTheDefaultPanel)
{
    MInstrument engine; // a new engine carries the built-in layout
    juce::StringArray problems;
    const auto image = kovwin::snapshot::renderPanel(engine, problems);
    EXPECT_TRUE(problems.isEmpty()) << problems.joinIntoString("; ");
    ASSERT_TRUE(image.isValid());
    EXPECT_EQ(image.getWidth(), 593);
    EXPECT_EQ(image.getHeight(), 242);
    std::set<juce::uint32> colours;
    for (int y = 0; y < image.getHeight(); y += 4)
        for (int x = 0; x < image.getWidth(); x += 4)
            colours.insert(image.getPixelAt(x, y).getARGB());
    EXPECT_GT(colours.size(), 8u) << "a picture, not a flat fill";
}

} // namespace
