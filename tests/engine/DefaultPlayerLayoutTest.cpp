#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "data/engine/DefaultPlayerLayout.h"

TEST(DefaultPlayerLayout, IsThirteenLinesOfExactly1036BytesWithoutFinalLineFeed)
{
    const std::string text(kDefaultPlayerLayout);
    EXPECT_EQ(text.size(), 1036u);
    EXPECT_EQ(std::strlen(kDefaultPlayerLayout), kDefaultPlayerLayoutLength);
    EXPECT_NE(text.back(), '\n');
    std::size_t lines = 1;
    for (char c : text)
        lines += c == '\n' ? 1 : 0;
    EXPECT_EQ(lines, 13u);
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<player width=\"593\" height=\"242\">\n<images/>\n", 0), 0u);
    EXPECT_EQ(text.find("website"), std::string::npos);
    EXPECT_NE(text.find("\n<button x=\"471\" y=\"82\" width=\"24\" height=\"22\" 2=\"9\" 1=\"0\"/><meter"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 9), "</player>");
}
