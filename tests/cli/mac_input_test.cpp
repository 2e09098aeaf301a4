// MAC addresses and OUIs typed as HOST: every form, and the texts that must stay host names.
#include "cli/common/mac_input.h"

#include <gtest/gtest.h>

namespace {

// Runs cli::parseMacInput over one table of accepted forms and of texts that must give no result.
// Accepted texts are compared in lower-case colon form, so all separators, capitals and dropped
// leading zeros meet in the same expected value. Three bytes count as a prefix only with colons or
// hyphens: b8:27:eb parses, b827eb and b8.27.eb do not.
struct MacCase {
    std::string text;
    std::string colon;  // the parsed address as colon text; empty: not a MAC
};

class MacInputTest : public testing::TestWithParam<MacCase> {};

TEST_P(MacInputTest, ReadsTheForm)
{
    const std::optional<cli::MacInput> parsed = cli::parseMacInput(GetParam().text);
    if (GetParam().colon.empty()) {
        // The message is built only when the expectation fails, which means that parsed holds a
        // value and may be dereferenced.
        EXPECT_FALSE(parsed) << parsed->address.colonText();
        return;
    }
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->address.colonText(), GetParam().colon);
    // Ties the flag to the length: set for three bytes, clear for the six of a full address.
    EXPECT_EQ(parsed->isPrefix(), parsed->address.size() == 3);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, MacInputTest,
    testing::Values(MacCase{"02:1a:0b:ff:00:7e", "02:1a:0b:ff:00:7e"}, MacCase{"02:1A:0B:FF:00:7E", "02:1a:0b:ff:00:7e"},
                    MacCase{"02-1a-0b-ff-00-7e", "02:1a:0b:ff:00:7e"}, MacCase{"2:1a:b:ff:0:7e", "02:1a:0b:ff:00:7e"},
                    MacCase{"021a.0bff.007e", "02:1a:0b:ff:00:7e"}, MacCase{"021A.0BFF.007E", "02:1a:0b:ff:00:7e"},
                    MacCase{"021a0bff007e", "02:1a:0b:ff:00:7e"}, MacCase{"021A0BFF007E", "02:1a:0b:ff:00:7e"},
                    MacCase{"2:a:b:f:0:7e", "02:0a:0b:0f:00:7e"}, MacCase{"b8:27:eb", "b8:27:eb"}, MacCase{"B8-27-EB", "b8:27:eb"},
                    // As the dialogs show it.
                    MacCase{"02 - 1A - 0B - FF - 00 - 7E", "02:1a:0b:ff:00:7e"}, MacCase{"b8 - 27 - eb", "b8:27:eb"},
                    MacCase{"02 - 1a-0b - ff - 00 - 7e", ""}, MacCase{"02 -1a - 0b - ff - 00 - 7e", ""},
                    MacCase{"02 - 1a - 0b - ff - 00 - 7e ", ""}, MacCase{"02 : 1a : 0b : ff : 00 : 7e", ""},
                    // Not MACs: these go to the resolver.
                    MacCase{"02:1a-0b:ff:00:7e", ""}, MacCase{"02:1a:0b:ff:00:7e:01", ""},
                    MacCase{"02:1a:0b:ff:00", ""}, MacCase{"02:1a:0b:ff:00:", ""}, MacCase{":1a:0b:ff:00:7e", ""},
                    MacCase{"021:a0:bf:f0:07:e0", ""}, MacCase{"021a.0bff.07e", ""}, MacCase{"21a.0bff.007e0", ""},
                    MacCase{"021a0bff007", ""}, MacCase{"021a0bff007e0", ""}, MacCase{"021a0bff007g", ""},
                    MacCase{"b827eb", ""}, MacCase{"b8:27", ""}, MacCase{"fe80::1", ""}, MacCase{"10.0.0.1", ""},
                    MacCase{"printer.lan", ""}, MacCase{"", ""}, MacCase{"b8.27.eb", ""},
                    // Six bare hex digits are a name, not an OUI.
                    MacCase{"facade", ""}, MacCase{"decade", ""}));

struct ProblemCase {
    std::string text;
    bool refused;  // answered "not a MAC address" (or asked for quotes) rather than looked up
};

class MacProblemTest : public testing::TestWithParam<ProblemCase> {};

TEST_P(MacProblemTest, RefusesWhatIsWrittenAsAMacButIsNone)
{
    const std::optional<std::string> problem = cli::macInputProblem(GetParam().text);
    EXPECT_EQ(problem.has_value(), GetParam().refused) << (problem ? *problem : "");
}

INSTANTIATE_TEST_SUITE_P(
    Texts, MacProblemTest,
    testing::Values(ProblemCase{"b8:27:eb:1", true}, ProblemCase{"b8:27", true}, ProblemCase{"02:1a:0b:ff:00:7e:01", true},
                    ProblemCase{"021:a0:bf:f0:07:e0", true},
                    ProblemCase{"b8:27-eb:01:02:03", true}, ProblemCase{"02 - 1a - 0b - ff", true},
                    ProblemCase{"02 - 1a - 0b - ff - 00 - 7g", true}, ProblemCase{"-", true},
                    // A MAC, an OUI, an IPv6 literal or what may be a name goes on.
                    ProblemCase{"02:1a:0b:ff:00:7e", false}, ProblemCase{"02 - 1a - 0b - ff - 00 - 7e", false},
                    ProblemCase{"b8:27:eb", false}, ProblemCase{"fe80::1", false}, ProblemCase{"::1", false},
                    ProblemCase{"1:2:3:4:5:6:7:8", false}, ProblemCase{"facade", false},
                    ProblemCase{"b8-27-eb-1", false}, ProblemCase{"printer.lan", false}, ProblemCase{"10.0.0.1", false}));

struct JoinCase {
    std::vector<std::string> words;
    std::vector<std::string> joined;
};

class JoinSplitMacsTest : public testing::TestWithParam<JoinCase> {};

TEST_P(JoinSplitMacsTest, JoinsTheDialogsFormPastedWithoutQuotes)
{
    EXPECT_EQ(cli::joinSplitMacs(GetParam().words), GetParam().joined);
}

using Words = std::vector<std::string>;
INSTANTIATE_TEST_SUITE_P(
    Words, JoinSplitMacsTest,
    testing::Values(
        JoinCase{{"02", "-", "aa", "-", "00", "-", "00", "-", "00", "-", "01"}, {"02 - aa - 00 - 00 - 00 - 01"}},
        JoinCase{{"host", "02", "-", "aa", "-", "00", "-", "00", "-", "00", "-", "01", "fd00::1"},
                 {"host", "02 - aa - 00 - 00 - 00 - 01", "fd00::1"}},
        JoinCase{{"b8", "-", "27", "-", "eb"}, {"b8 - 27 - eb"}},
        // Any other run is one word too, which is then refused as a whole.
        JoinCase{{"02", "-", "aa", "-", "00", "-", "01"}, {"02 - aa - 00 - 01"}},
        JoinCase{{"-"}, {"-"}}, JoinCase{{"02", "-"}, {"02", "-"}}, JoinCase{{"facade", "-", "aa"}, {"facade", "-", "aa"}},
        JoinCase{{"02", "aa", "00"}, {"02", "aa", "00"}}, JoinCase{{}, {}}));

}  // namespace
