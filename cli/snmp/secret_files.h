// The net-snmp configuration files that a run will read, checked before net-snmp reads them: as ssh
// refuses a private key that others can read, a file that holds a v3 passphrase or key and that
// group or others can read is refused.
#pragma once

#include "cli/common/settings_file.h"

#include <optional>
#include <string>
#include <vector>

namespace cli::snmp {

using cli::readSettingsFile;
using cli::SettingsFile;

// Why the files of application in folders may not be read (snmp.conf, snmp.local.conf,
// APPLICATION.conf, APPLICATION.local.conf, and what their includeFile and includeDir lines name);
// nullopt when none holds a secret that group or others can read.
[[nodiscard]] std::optional<std::string> exposedSecret(const std::vector<std::string>& folders,
                                                       const std::string& application);

}  // namespace cli::snmp
