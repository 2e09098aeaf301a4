// Splitting of ieee-data CSV lines, and the line around a match.
#include "cli/common/ieee_csv.h"

#include <gtest/gtest.h>

namespace {

// Checks cli::parseRegistryLine, which takes the first three CSV fields out of a registry line,
// and cli::lineAround, which gives the line around a position in a text. The table covers quoted
// names, doubled quotes, padding and a carriage return, then lines that must give no entry.
// Assignments of six, seven and nine hex digits are accepted, those of five and eight are not.
struct LineCase {
    const char* line;
    // When false, the three fields below are not compared.
    bool valid;
    const char* registry;
    const char* assignment;
    const char* organisation;
};

class RegistryLineTest : public testing::TestWithParam<LineCase> {};

TEST_P(RegistryLineTest, SplitsTheFirstThreeFields)
{
    const LineCase& c = GetParam();
    // Declared before entry so that it outlives it: the parser is handed this store, and the
    // fields may refer to text in it.
    std::deque<std::string> store;
    const auto entry = cli::parseRegistryLine(c.line, store);
    ASSERT_EQ(entry.has_value(), c.valid) << c.line;
    if (!entry)
        return;
    EXPECT_EQ(entry->registry, c.registry);
    EXPECT_EQ(entry->assignment, c.assignment);
    EXPECT_EQ(entry->organization, c.organisation);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, RegistryLineTest,
    testing::Values(
        LineCase{"MA-L,002272,American Micro-Fuel Device Corp.,2181 Buchanan Loop", true, "MA-L", "002272",
                 "American Micro-Fuel Device Corp."},
        LineCase{"MA-L,F4BD9E,\"Cisco Systems, Inc\",80 West Tasman Drive", true, "MA-L", "F4BD9E",
                 "Cisco Systems, Inc"},
        LineCase{"MA-S,70B3D5F2F,TELEPLATFORMS,\"Polbina st., 3/1 Moscow\"", true, "MA-S", "70B3D5F2F",
                 "TELEPLATFORMS"},
        LineCase{"MA-M,741AE09,Private,", true, "MA-M", "741AE09", "Private"},
        LineCase{"IAB,0050C27D5,DEUTA-WERKE GmbH  ,x", true, "IAB", "0050C27D5", "DEUTA-WERKE GmbH"},
        LineCase{"MA-L,001A2B,\"A \"\"B\"\", C\",x", true, "MA-L", "001A2B", "A \"B\", C"},
        LineCase{"MA-L,001A2B,Name Only", true, "MA-L", "001A2B", "Name Only"},
        LineCase{"MA-L,001A2B,Windows\r", true, "MA-L", "001A2B", "Windows"},
        LineCase{"Registry,Assignment,Organization Name,Organization Address", false, "", "", ""},
        LineCase{"MA-L,001A2,Five Digits,x", false, "", "", ""},
        LineCase{"MA-L,001A2B3C,Eight Digits,x", false, "", "", ""},
        LineCase{"MA-L,00ZA2B,Not Hex,x", false, "", "", ""},
        LineCase{"MA-L,001A2B,\"Unterminated, quote", false, "", "", ""},
        LineCase{"MA-L,001A2B", false, "", "", ""}, LineCase{"", false, "", "", ""}));

TEST(LineAroundTest, GivesTheWholeLineWithoutItsEnd)
{
    // The lines take up positions 0 to 6, 9 to 16 and 18 to 24, with \r\n at 7 and 8 and \n at 17.
    // The probes at 9 and 16 are thus the first and last byte of the middle line.
    const std::string_view text = "first,1\r\nsecond,2\nthird,3";
    EXPECT_EQ(cli::lineAround(text, 0), "first,1");
    EXPECT_EQ(cli::lineAround(text, 5), "first,1");
    EXPECT_EQ(cli::lineAround(text, 9), "second,2");
    EXPECT_EQ(cli::lineAround(text, 16), "second,2");
    EXPECT_EQ(cli::lineAround(text, 20), "third,3");
    EXPECT_EQ(cli::lineAround(text, text.size() - 1), "third,3");
}

}  // namespace
