// UTF-8 checks and repair for the text that reaches the output.
#include "cli/common/output_buffer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ValidUtf8Test, KeepsValidTextAndReplacesEachBadByte)
{
    EXPECT_EQ(cli::validUtf8("Cisco Systems, Inc"), "Cisco Systems, Inc");
    EXPECT_EQ(cli::validUtf8("Bj\xc3\xb6rk \xe2\x82\xac \xf0\x9f\x98\x80"), "Bj\xc3\xb6rk \xe2\x82\xac \xf0\x9f\x98\x80");
    EXPECT_EQ(cli::validUtf8("Latin-1 \xe9t\xe9"), "Latin-1 \xef\xbf\xbdt\xef\xbf\xbd");
    EXPECT_EQ(cli::validUtf8("cut \xe2\x82"), "cut \xef\xbf\xbd\xef\xbf\xbd");
    EXPECT_EQ(cli::validUtf8("overlong \xc0\xaf"), "overlong \xef\xbf\xbd\xef\xbf\xbd");
    EXPECT_EQ(cli::validUtf8("surrogate \xed\xa0\x80"), "surrogate \xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd");
}

TEST(IsAsciiTest, LooksAtEveryByte)
{
    EXPECT_TRUE(cli::isAscii(""));
    EXPECT_TRUE(cli::isAscii("Cisco Systems, Inc (twenty-odd bytes)"));
    // A high byte at each place of a word and in the tail after the last whole word.
    for (std::size_t at = 0; at < 19; ++at) {
        std::string text(19, 'a');
        text[at] = '\xe9';
        EXPECT_FALSE(cli::isAscii(text)) << at;
    }
}

}  // namespace
