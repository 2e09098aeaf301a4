// The vendor index built from the registry's CSV files, and written where it is kept.
#pragma once

#include "cli/common/data_file.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// The four registry files of one folder, as read.
struct RegistrySources {
    std::array<std::string, 4> texts;        // in the order of kRegistryFiles; empty when unusable
    std::array<FileStamp, 4> stamps;         // present only for the files read whole
    std::vector<std::string> problems;       // "oui.csv: not a regular file", one per unusable file
};

[[nodiscard]] RegistrySources readRegistries(const std::string& directory);

// The index of every registry line: for each prefix the first line's name, the tables sorted.
[[nodiscard]] std::string buildVendorIndex(const RegistrySources& sources);

// Writes bytes to path through a temporary file in the same folder and a rename, so that a reader
// sees the old file or the new one, never a part. The folder is made (mode) when missing.
// nullopt on success; otherwise why not, in words.
[[nodiscard]] std::optional<std::string> writeFileAtomically(const std::string& path, std::string_view bytes,
                                                             unsigned folderMode);

}  // namespace cli
