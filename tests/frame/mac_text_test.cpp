// The MAC text both dialogs show, from the bytes of a record's address field.
#include "frame/mac_text.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

// The array holds eight bytes though six are rendered; a row that lists six leaves the last two
// zero by aggregate initialisation.
struct MacCase {
    const char* name;
    std::array<BYTE, 8> bytes;
    const char* text;
};

class MacTextTest : public testing::TestWithParam<MacCase> {};

TEST_P(MacTextTest, SixBytesAsLowercaseHexPairs)
{
    const MacCase& c = GetParam();
    const std::string text = frame::MacText(c.bytes.data());
    EXPECT_EQ(text, c.text);
    // Six pairs of two digits and five separators of three characters give 12 + 15 = 27, so text
    // that ran on into the seventh or eighth byte fails here too.
    EXPECT_EQ(text.size(), 27u);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, MacTextTest,
    testing::Values(
        MacCase{"mixed", {0x02, 0x1A, 0x0B, 0xFF, 0x00, 0x7E}, "02 - 1a - 0b - ff - 00 - 7e"},
        MacCase{"below_0x10", {0x00, 0x01, 0x09, 0x0A, 0x0F, 0x05}, "00 - 01 - 09 - 0a - 0f - 05"},
        MacCase{"above_0x9f", {0xA0, 0xBC, 0xDE, 0xF0, 0xFE, 0x9F}, "a0 - bc - de - f0 - fe - 9f"},
        MacCase{"bytes_after_six_ignored", {1, 2, 3, 4, 5, 6, 0xAA, 0xBB}, "01 - 02 - 03 - 04 - 05 - 06"}),
    [](const testing::TestParamInfo<MacCase>& info) { return std::string(info.param.name); });

}  // namespace
