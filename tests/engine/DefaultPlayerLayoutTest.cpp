#include <gtest/gtest.h>

#include <cstring>

#include "data/engine/DefaultPlayerLayout.h"

// A new engine and the instrument writer take the text by its length, and an
// instrument file stores it NUL-terminated: the length must cover the whole
// text, with no NUL inside that would cut a stored copy short. (What the
// panel shows is checked where the editor reads it.)
TEST(DefaultPlayerLayout, LengthCoversTheWholeTextWithoutANul)
{
    EXPECT_EQ(std::strlen(kDefaultPlayerLayout), kDefaultPlayerLayoutLength);
}
