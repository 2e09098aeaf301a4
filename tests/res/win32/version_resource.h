// A VERSIONINFO resource read back into the table form both faces describe it in.
#pragma once

#include "platform/ui/resources.h"

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace qntest {

// The table points into the strings beside it, so it stays where it was made.
struct ReadVersion {
    ReadVersion() = default;
    ReadVersion(const ReadVersion&) = delete;
    ReadVersion& operator=(const ReadVersion&) = delete;

    VersionInfo info{};
    std::string stringTableKey;
    std::vector<std::string> keys;
    std::vector<std::string> values;
    std::vector<VersionString> strings;  // point into keys and values, in block order
    int stringTables = 0;
    int translations = 0;
};

// Null when the block is malformed: a length that leaves its parent, a missing fixed part, a
// wrong signature, an unknown part.
[[nodiscard]] std::unique_ptr<ReadVersion> ParseVersionResource(std::span<const unsigned char> bytes);

}  // namespace qntest
