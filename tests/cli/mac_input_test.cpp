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
                    // Not MACs: these go to the resolver.
                    MacCase{"02:1a-0b:ff:00:7e", ""}, MacCase{"02:1a:0b:ff:00:7e:01", ""},
                    MacCase{"02:1a:0b:ff:00", ""}, MacCase{"02:1a:0b:ff:00:", ""}, MacCase{":1a:0b:ff:00:7e", ""},
                    MacCase{"021:a0:bf:f0:07:e0", ""}, MacCase{"021a.0bff.07e", ""}, MacCase{"21a.0bff.007e0", ""},
                    MacCase{"021a0bff007", ""}, MacCase{"021a0bff007e0", ""}, MacCase{"021a0bff007g", ""},
                    MacCase{"b827eb", ""}, MacCase{"b8:27", ""}, MacCase{"fe80::1", ""}, MacCase{"10.0.0.1", ""},
                    MacCase{"printer.lan", ""}, MacCase{"", ""}, MacCase{"b8.27.eb", ""}));

}  // namespace
