// An event row as NAME=value fields: QUISTRAL_ and each data key in capitals, the form of a hook's
// environment and of the journal's fields alike.
#pragma once

#include "cli/common/row.h"

#include <string>
#include <vector>

namespace quistral {

// The fields of row's present data values, each value escaped as every sink escapes text and cut
// after 256 bytes, so that it is one line of plain text.
[[nodiscard]] std::vector<std::string> eventFields(cli::Schema schema, cli::Row row);

}  // namespace quistral
