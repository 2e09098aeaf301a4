// Untrusted text on a terminal: what is escaped, what passes, and where long text is cut.
#include "cli/common/printable.h"

#include <gtest/gtest.h>

#include <cctype>

namespace {

// Pins down what cli::printable shows for raw bytes and where it cuts long text. The first suite
// keeps its inputs below the limit and also ties cli::needsEscaping to the result, while the
// second varies the limit to find the cut. An escaped byte appears as \x and two hex digits; other
// valid characters pass unchanged. Both suites derive their test names from the what field.
struct EscapeCase {
    std::string what;
    std::string text;
    std::string shown;
};

class PrintableTest : public testing::TestWithParam<EscapeCase> {};

TEST_P(PrintableTest, EscapesWhatATerminalActsOn)
{
    const EscapeCase& c = GetParam();
    EXPECT_EQ(cli::printable(c.text, 64), c.shown);
    // Escaping must be reported exactly when the output differs from the input. This works only
    // for inputs of at most 64 bytes, since a cut would change the text without any escaping.
    EXPECT_EQ(cli::needsEscaping(c.text), c.shown != c.text);
}

// Refused ranges are tested at their edges: U+009F is escaped and U+00A0 passes, U+202E is escaped
// and U+202F passes, U+2069 is escaped and U+206A passes. The literal "\xc2\x9b" "2J" is split
// because the compiler would otherwise read the 2 as one more digit of the hex escape.
INSTANTIATE_TEST_SUITE_P(
    Texts, PrintableTest,
    testing::Values(
        EscapeCase{"plain", "plain.host", "plain.host"},
        EscapeCase{"escape", "a\x1b[2Jb", "a\\x1b[2Jb"},
        EscapeCase{"backslash", "back\\slash", "back\\x5cslash"},
        EscapeCase{"nul", std::string("nul\0byte", 8), "nul\\x00byte"},
        EscapeCase{"del", "a\x7f", "a\\x7f"},
        EscapeCase{"first C1, U+0080", "a\xc2\x80z", "a\\xc2\\x80z"},
        EscapeCase{"CSI, U+009B", "\xc2\x9b" "2J", "\\xc2\\x9b" "2J"},
        EscapeCase{"last C1, U+009F", "\xc2\x9f", "\\xc2\\x9f"},
        EscapeCase{"first after C1, U+00A0", "\xc2\xa0", "\xc2\xa0"},
        EscapeCase{"accented", "Soci\xc3\xa9t\xc3\xa9", "Soci\xc3\xa9t\xc3\xa9"},
        EscapeCase{"CJK", "\xe6\x9d\xb1\xe4\xba\xac", "\xe6\x9d\xb1\xe4\xba\xac"},
        EscapeCase{"emoji", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
        EscapeCase{"arabic letter mark", "\xd8\x9c", "\\xd8\\x9c"},
        EscapeCase{"left-to-right mark", "\xe2\x80\x8e", "\\xe2\\x80\\x8e"},
        EscapeCase{"right-to-left mark", "\xe2\x80\x8f", "\\xe2\\x80\\x8f"},
        EscapeCase{"LRE, U+202A", "\xe2\x80\xaa", "\\xe2\\x80\\xaa"},
        EscapeCase{"RLO, U+202E", "evil\xe2\x80\xaegpj.exe", "evil\\xe2\\x80\\xaegpj.exe"},
        EscapeCase{"after the overrides, U+202F", "\xe2\x80\xaf", "\xe2\x80\xaf"},
        EscapeCase{"LRI, U+2066", "\xe2\x81\xa6", "\\xe2\\x81\\xa6"},
        EscapeCase{"PDI, U+2069", "\xe2\x81\xa9", "\\xe2\\x81\\xa9"},
        EscapeCase{"after the isolates, U+206A", "\xe2\x81\xaa", "\xe2\x81\xaa"},
        EscapeCase{"lone continuation byte", "a\x80z", "a\\x80z"},
        EscapeCase{"lead byte without its continuation", "a\xc3z", "a\\xc3z"},
        EscapeCase{"sequence cut at the end", "a\xe2\x80", "a\\xe2\\x80"},
        EscapeCase{"overlong NUL", "\xc0\x80", "\\xc0\\x80"},
        EscapeCase{"overlong slash", "\xe0\x80\xaf", "\\xe0\\x80\\xaf"},
        EscapeCase{"surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
        EscapeCase{"above U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
        EscapeCase{"never a byte of UTF-8", "\xff\xfe", "\\xff\\xfe"}),
    [](const testing::TestParamInfo<EscapeCase>& info) {
        // gtest takes only letters, digits and underscores in a test name, and names must be
        // unique, so two texts may not differ in punctuation alone.
        std::string name;
        for (char c : info.param.what)
            name.push_back(std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
        return name;
    });

struct CutCase {
    std::string what;
    std::string text;
    // Counted in bytes of the input, not of the output: with limit 4, "ab" and the two bytes of
    // U+009B fit, although ten characters are shown.
    std::size_t limit;
    std::string shown;
};

class PrintableCutTest : public testing::TestWithParam<CutCase> {};

TEST_P(PrintableCutTest, CutsAtACharacterBoundary)
{
    EXPECT_EQ(cli::printable(GetParam().text, GetParam().limit), GetParam().shown);
}

// A character is kept whole or dropped whole: "abc" and a two-byte character need 5 bytes, so
// limit 4 leaves "abc...". The dots come on top of the limit, as limit 0 shows. Invalid bytes
// count one by one.
INSTANTIATE_TEST_SUITE_P(
    Limits, PrintableCutTest,
    testing::Values(
        CutCase{"ascii", std::string(70, 'x'), 64, std::string(64, 'x') + "..."},
        CutCase{"exactly the limit", std::string(64, 'x'), 64, std::string(64, 'x')},
        CutCase{"two-byte character across the limit", "abc\xc3\xa9", 4, "abc..."},
        CutCase{"two-byte character at the limit", "abc\xc3\xa9", 5, "abc\xc3\xa9"},
        CutCase{"three-byte character across the limit", "ab\xe6\x9d\xb1z", 4, "ab..."},
        CutCase{"four-byte character across the limit", "a\xf0\x9f\x98\x80", 4, "a..."},
        CutCase{"escaped sequence across the limit", "ab\xc2\x9b", 3, "ab..."},
        CutCase{"escaped sequence at the limit", "ab\xc2\x9b", 4, "ab\\xc2\\x9b"},
        CutCase{"invalid bytes one at a time", "a\xff\xff\xff", 3, "a\\xff\\xff..."},
        CutCase{"no room at all", "\xc3\xa9", 0, "..."}),
    [](const testing::TestParamInfo<CutCase>& info) {
        std::string name;
        // The cast is needed because std::isalnum is undefined for negative values, which a signed
        // char can hold.
        for (char c : info.param.what)
            name.push_back(std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
        return name;
    });

}  // namespace
