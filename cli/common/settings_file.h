// A settings file of ours or of a library's, read whole from one descriptor, so that its mode is
// checked on the very file read.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>

namespace cli {

// A settings file as one descriptor gave it: the first maxSize bytes of a regular file and the mode
// of what was opened (O_NONBLOCK, so that a FIFO at the path does not hang the run).
struct SettingsFile {
    int error = 0;          // errno of the open; nothing else is set then
    struct stat status {};  // of the opened file
    bool regular = false;
    std::string text;       // empty unless regular
};
[[nodiscard]] SettingsFile readSettingsFile(const std::string& path, std::size_t maxSize = std::size_t{1} << 20);

}  // namespace cli
