// The net-snmp configuration files that a run will read, checked before net-snmp reads them: as ssh
// refuses a private key that others can read, a file that holds a v3 passphrase or key and that
// group or others can read is refused.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

namespace cli::snmp {

// A settings file as one descriptor gave it: the first MiB of a regular file and the mode of what
// was opened (O_NONBLOCK, so that a FIFO at the path does not hang the run).
struct SettingsFile {
    int error = 0;          // errno of the open; nothing else is set then
    struct stat status {};  // of the opened file
    bool regular = false;
    std::string text;       // empty unless regular
};
[[nodiscard]] SettingsFile readSettingsFile(const std::string& path);

// Why the files of application in folders may not be read (snmp.conf, snmp.local.conf,
// APPLICATION.conf, APPLICATION.local.conf, and what their includeFile and includeDir lines name);
// nullopt when none holds a secret that group or others can read.
[[nodiscard]] std::optional<std::string> exposedSecret(const std::vector<std::string>& folders,
                                                       const std::string& application);

}  // namespace cli::snmp
