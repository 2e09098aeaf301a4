// What the programs answer on their command line, the same on both faces.
#include "platform/ui/program_arguments.h"

#include "platform/ui/resources.h"

#include <string_view>

namespace platform::ui {
namespace {

// Compares the characters of the key, not the pointers, and skips entries with a null key or
// value. The first match wins; no version block or no match gives an empty string.
std::string versionString(const ResourceModule& resources, std::string_view key)
{
    if (resources.version == nullptr)
        return {};
    for (const VersionString& entry : resources.version->strings)
        if (entry.key != nullptr && entry.value != nullptr && key == entry.key)
            return entry.value;
    return {};
}

// An empty InternalName counts as missing and gives way to the module's name; without either, the
// result is empty.
std::string productName(const ResourceModule& resources)
{
    std::string name = versionString(resources, "InternalName");
    if (name.empty() && resources.name != nullptr)
        name = resources.name;
    return name;
}

std::string productVersion(const ResourceModule& resources)
{
    if (resources.version == nullptr)
        return "unknown";
    const WORD* v = resources.version->productVersion;
    return std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]) + "." +
           std::to_string(v[3]);
}

std::string usage(const char* program)
{
    return std::string("Usage: ") + program + " [--help | --version]\n";
}

std::string help(const char* program, const std::string& name, const char* terminalTool)
{
    std::string text = usage(program) + "Opens " + name + "'s dialog on the desktop.";
    if (terminalTool != nullptr)
        text += std::string(" For a terminal, use ") + terminalTool + ".";
    text +=
        "\n"
        "\n"
        "  --help     print this help and exit\n"
        "  --version  print the version and exit\n";
    return text;
}

}  // namespace

std::optional<ArgumentAnswer> answerArguments(int argc, const char* const* argv, const char* program,
                                              const ResourceModule& resources, const char* terminalTool)
{
    // Also covers an argc of 0, so argv[1] is read only when the count says it exists.
    if (argc <= 1)
        return std::nullopt;
    const std::string_view argument = argv[1] != nullptr ? argv[1] : "";
    if (argc == 2 && argument == "--help")
        return ArgumentAnswer{0, help(program, productName(resources), terminalTool), {}};
    if (argc == 2 && argument == "--version")
        return ArgumentAnswer{0, productName(resources) + " " + productVersion(resources) + "\n", {}};
    std::string err;
    // Only the first argument is examined: "--help x" is told that --help takes no further
    // arguments, while "x --help" is refused as unknown argument 'x'.
    if (argc > 2 && (argument == "--help" || argument == "--version"))
        err = std::string(program) + ": " + std::string(argument) + " takes no further arguments\n";
    else
        err = std::string(program) + ": unknown argument '" + std::string(argument) + "'\n";
    err += usage(program) + "Try '" + program + " --help' for more.\n";
    // A refusal fills err alone and leaves out empty, so nothing of it reaches standard output.
    return ArgumentAnswer{2, {}, err};
}

}  // namespace platform::ui
