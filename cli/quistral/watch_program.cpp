// The watch program is found by absolute path from the running program's place, checked as the
// modules are, and run from the descriptor that was checked.
#include "cli/quistral/watch_program.h"

#include "cli/common/standard_streams.h"
#include "platform/net/module_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

extern char** environ;

namespace quistral {

int runWatchProgram(char** argv, platform::packet::RawSockets& raw)
{
    constexpr const char* kProgram = "quistral-cli";
    std::array<char, PATH_MAX> self{};
    const ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
    if (length <= 0) {
        cli::writeMessage(kProgram, "cannot find the running program");
        return 2;
    }
    std::string path(self.data(), static_cast<std::size_t>(length));
    path.resize(path.rfind('/') + 1);
    path += QN_MODULE_RELDIR "/quistral-cli-watch";
    platform::OpenedModule opened = platform::openModuleFile(path);
    if (!opened.file) {
        cli::writeMessage(kProgram, "cannot run the watch " + path + ": "
                                        + (opened.missing ? std::string("it is not installed") : opened.problem));
        return 2;
    }
    if (std::optional<platform::packet::PacketError> error = platform::packet::handOverRawSockets(raw, opened.file)) {
        cli::writeMessage(kProgram, platform::packet::describe(*error));
        return 2;
    }
    ::execveat(opened.file.get(), "", argv, environ, AT_EMPTY_PATH);
    cli::writeMessage(kProgram, "cannot run the watch " + path + ": " + std::strerror(errno));
    return 2;
}

}  // namespace quistral
