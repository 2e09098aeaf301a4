// HOST arguments that are told apart before any lookup.
#include "cli/common/host_input.h"

#include <gtest/gtest.h>

namespace {

// Feeds HOST texts to cli::hostInputProblem and compares the answer with an expected message,
// where std::nullopt means that the text passes. Several cases sit on both sides of a boundary:
// 255 bytes pass and 256 do not, and %n is refused alone but accepted behind fe80::1%, where a
// zone can stand. A lone percent sign at the end passes as well.
struct InputCase {
    std::string text;
    std::optional<std::string> problem;
};

class HostInputTest : public testing::TestWithParam<InputCase> {};

TEST_P(HostInputTest, NamesTheProblem)
{
    // Compares two optionals, so an unexpected problem fails as much as a missing one. The input
    // goes through cli::printable because some cases hold raw control bytes.
    EXPECT_EQ(cli::hostInputProblem(GetParam().text), GetParam().problem) << cli::printable(GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, HostInputTest,
    testing::Values(
        InputCase{"peer.test", std::nullopt}, InputCase{"10.0.0.1", std::nullopt}, InputCase{"fd00::1", std::nullopt},
        InputCase{"fe80::1%eth0", std::nullopt}, InputCase{"fe80::1%enp0s31f6", std::nullopt},
        InputCase{std::string(255, 'a'), std::nullopt}, InputCase{"", "is empty"},
        InputCase{std::string(256, 'a'), "is longer than 255 bytes"},
        InputCase{"peer\x1b[31m", "contains a control character"},
        InputCase{"peer\ttest", "contains a control character"},
        InputCase{"peer\x7f", "contains a control character"},
        InputCase{"%n", "contains a format directive (%n)"},
        InputCase{"host%s", "contains a format directive (%s)"},
        InputCase{"a%08x", "contains a format directive (%08x)"},
        InputCase{"%1$n", "contains a format directive (%1$n)"},
        InputCase{"%%", "contains a format directive (%%)"},
        InputCase{"10.0.0.1%eth0", "contains a format directive (%e)"},
        InputCase{"fe80::1%n", std::nullopt},
        InputCase{"50%off", "contains a format directive (%o)"}, InputCase{"100%", std::nullopt},
        InputCase{"a%zb", std::nullopt}));

}  // namespace
