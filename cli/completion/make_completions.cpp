// Writes a tool's completion script for one shell, at build time: make_completions SHELL TOOL FILE.
#include "cli/completion/shell_completion.h"
#include "cli/nembrin/options.h"
#include "cli/quistral/options.h"

#include <cstdio>
#include <string_view>

// Checks the arguments in turn and builds the whole script in memory before it opens FILE, so a
// wrong tool or shell name leaves an existing file as it was; each failure returns 2.
int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fputs("usage: make_completions bash|zsh|fish quistral-cli|nembrin-cli FILE\n", stderr);
        return 2;
    }
    const std::string_view tool = argv[2];
    if (tool != "quistral-cli" && tool != "nembrin-cli") {
        std::fprintf(stderr, "make_completions: no such tool: %s\n", argv[2]);
        return 2;
    }
    const std::string text = completion::script(argv[1], tool == "quistral-cli" ? quistral::commandTable()
                                                                                 : nembrin::commandTable());
    // A known shell's script has fixed text and cannot be empty.
    if (text.empty()) {
        std::fprintf(stderr, "make_completions: no such shell: %s\n", argv[1]);
        return 2;
    }
    std::FILE* out = std::fopen(argv[3], "w");
    // fputs may only fill a buffer, so a full disk can show first at fclose.
    if (out == nullptr || std::fputs(text.c_str(), out) < 0 || std::fclose(out) != 0) {
        std::perror(argv[3]);
        return 2;
    }
    return 0;
}
