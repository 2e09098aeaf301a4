// A module file opened and checked before the dynamic loader maps it.
#pragma once

#include "platform/fd/unique_fd.h"

#include <string>

namespace platform {

struct OpenedModule {
    UniqueFd file;        // open only when the file passed every check
    bool missing = false; // there is no file at the path (or a link to nothing)
    std::string problem;  // why the file cannot be loaded; empty when it can
};

// Opens the file at path and checks the open file itself, so that what is checked is what gets
// loaded: a regular file, an ELF shared object of this machine's class, byte order and
// architecture, whose size covers its header, its program and section header tables and the bytes
// of every segment. A file cut short would otherwise make the loader fault on pages past its end.
[[nodiscard]] OpenedModule openModuleFile(const std::string& path);

// Checks an open file as openModuleFile does; empty when it may be loaded.
[[nodiscard]] std::string moduleFileProblem(int fd);

}  // namespace platform
