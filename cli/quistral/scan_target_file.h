// -f FILE: the targets of a scan read from a file (or standard input), one address or range a line.
#pragma once

#include "cli/quistral/scan_plan.h"

#include <optional>
#include <string>
#include <vector>

namespace quistral {

// At most this much of a file is read: a /16 of single addresses a line, several times over.
inline constexpr std::size_t kLargestTargetFile = std::size_t{8} << 20;

// Reads path ("-": standard input) into targets, one for each line that holds one: blanks and what
// follows a '#' are skipped, the rest trimmed of spaces and tabs. Each target keeps its line
// number for messages. A problem with the file itself (it cannot be read, is too large, or a line
// holds a NUL byte) comes back as the message to show.
[[nodiscard]] std::optional<std::string> readTargetFile(const std::string& path, std::vector<PlanTarget>& targets);

}  // namespace quistral
