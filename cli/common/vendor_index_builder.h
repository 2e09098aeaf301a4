// The vendor index built from the registry's CSV files.
#pragma once

#include "cli/common/data_file.h"

#include <array>
#include <string>
#include <vector>

namespace cli {

// The four registry files of one folder, as read.
struct RegistrySources {
    std::array<std::string, 4> texts;        // in the order of kRegistryFiles; empty when unusable
    std::array<FileStamp, 4> stamps;         // present only for the files read whole
    std::vector<std::string> problems;       // "oui.csv: not a regular file", one per unusable file
};

// root: as for openDataFile, the folder directory is taken in; -1 for /.
[[nodiscard]] RegistrySources readRegistries(const std::string& directory, int root = -1);

// The index of every registry line: for each prefix the first line's name, the tables sorted.
[[nodiscard]] std::string buildVendorIndex(const RegistrySources& sources);

}  // namespace cli
