// What both faces answer on the programs' command line: --help, --version and the refusals.
#include "platform/ui/program_arguments.h"

#include "platform/ui/resources.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks which text, stream and status the argument parser gives for a command line. The tests go
// through answer(), which builds an argument vector and passes it on with a resource module made
// here. An empty optional means the program should carry on; otherwise the answer holds the output
// text, the error text and the exit status. Two modules differ in just the version block, so the
// fallback can be compared with the normal case.
const VersionString kStrings[] = {{"CompanyName", ""}, {"InternalName", "Tool"}, {"ProductVersion", "1, 2, 3, 4"}};
const VersionInfo kVersion = {{1, 2, 3, 4}, {1, 2, 3, 4}, 0x3F, 0, VOS__WINDOWS32, VFT_APP, 0, 0, 0,
                              "040904B0", kStrings, 0x0409, 0x04B0};
// Its own name differs from the block's InternalName, so the output shows which of the two was
// used.
const ResourceModule kModule = {"module-name", {}, {}, {}, &kVersion};
const ResourceModule kBare = {"module-name", {}, {}, {}, nullptr};

std::optional<platform::ui::ArgumentAnswer> answer(std::vector<const char*> args, const ResourceModule& module = kModule,
                                                   const char* terminalTool = "tool-cli")
{
    // The program name takes slot 0 as in a real argv, so {"--help"} arrives with a count of 2.
    args.insert(args.begin(), "tool");
    return platform::ui::answerArguments(int(args.size()), args.data(), "tool", module, terminalTool);
}

TEST(ProgramArguments, WithoutArgumentsTheProgramGoesOn)
{
    EXPECT_FALSE(answer({}).has_value());
}

TEST(ProgramArguments, VersionComesFromTheVersionBlock)
{
    EXPECT_EQ(answer({"--version"})->out, "Tool 1.2.3.4\n");
    EXPECT_EQ(answer({"--version"})->status, 0);
    // Without a block: the module's name and no number to give.
    EXPECT_EQ(answer({"--version"}, kBare)->out, "module-name unknown\n");
}

TEST(ProgramArguments, HelpNamesTheTerminalToolOnlyWhereThereIsOne)
{
    const auto withTool = answer({"--help"});
    EXPECT_EQ(withTool->status, 0);
    EXPECT_TRUE(withTool->err.empty());
    EXPECT_EQ(withTool->out,
              "Usage: tool [--help | --version]\n"
              "Opens Tool's dialog on the desktop. For a terminal, use tool-cli.\n"
              "\n"
              "  --help     print this help and exit\n"
              "  --version  print the version and exit\n");
    const auto without = answer({"--help"}, kModule, nullptr);
    EXPECT_EQ(without->out.find("terminal"), std::string::npos);
    // The newline straight after "desktop." proves that the sentence about the terminal tool is
    // gone as a whole.
    EXPECT_NE(without->out.find("Opens Tool's dialog on the desktop.\n"), std::string::npos);
}

TEST(ProgramArguments, RefusesEverythingElseWithUsageOnTheErrorStream)
{
    struct Case {
        std::vector<const char*> args;
        const char* firstLine;
    };
    // The first argument decides: "x" before "--help" is reported as unknown, while "--version"
    // before "--help" is refused for having a follower.
    const Case cases[] = {
        {{"--bogus"}, "tool: unknown argument '--bogus'\n"},
        {{"-h"}, "tool: unknown argument '-h'\n"},
        {{""}, "tool: unknown argument ''\n"},
        {{"--help", "x"}, "tool: --help takes no further arguments\n"},
        {{"--version", "--help"}, "tool: --version takes no further arguments\n"},
        {{"x", "--help"}, "tool: unknown argument 'x'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firstLine);
        const auto refused = answer(c.args);
        // Stops here on an empty optional, since the lines below dereference it.
        ASSERT_TRUE(refused.has_value());
        EXPECT_EQ(refused->status, 2);
        EXPECT_TRUE(refused->out.empty());
        EXPECT_EQ(refused->err, std::string(c.firstLine) + "Usage: tool [--help | --version]\nTry 'tool --help' for more.\n");
    }
}

}  // namespace
