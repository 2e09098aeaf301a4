// What the programs answer on their command line, and the display check, before the toolkit starts.
#pragma once

#include <cstdio>
#include <optional>

struct ResourceModule;

namespace platform::ui {

// The environment variables that decide whether the toolkit can open a display; null when unset.
struct DisplayEnvironment {
    const char* display = nullptr;         // DISPLAY
    const char* waylandDisplay = nullptr;  // WAYLAND_DISPLAY
    const char* qpaPlatform = nullptr;     // QT_QPA_PLATFORM
};

// The exit status when the program ends here: 0 after --help or --version, 2 for any other
// argument, 1 when no display can be opened. Nothing when the program goes on to its dialogs.
// program is the executable's base name; name and version come from the version block.
[[nodiscard]] std::optional<int> answerBeforeStart(int argc, const char* const* argv, const char* program,
                                                   const ResourceModule& resources,
                                                   const DisplayEnvironment& environment, std::FILE* out,
                                                   std::FILE* err);

// The same for the running program: its file name, its resources, its environment, stdout and stderr.
[[nodiscard]] std::optional<int> answerBeforeStart(int argc, const char* const* argv);

// While it lives, a toolkit start that cannot open the display it was given (a display variable
// naming no server) ends the program with the same one line and status 1, not with Qt's abort.
// The toolkit's messages are held back meanwhile and passed on if the start succeeds.
class DisplayFailureGuard {
public:
    DisplayFailureGuard();
    ~DisplayFailureGuard();
    DisplayFailureGuard(const DisplayFailureGuard&) = delete;
    DisplayFailureGuard& operator=(const DisplayFailureGuard&) = delete;
};

}  // namespace platform::ui
