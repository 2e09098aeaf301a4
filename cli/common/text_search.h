// A fast search for a short needle in a large text, for looking one key up in a registry file.
#pragma once

#include <cstddef>
#include <string_view>

namespace cli {

// The position of the first occurrence of needle (at least 2 bytes) in text at or after from;
// npos when there is none.
[[nodiscard]] std::size_t findText(std::string_view text, std::string_view needle, std::size_t from = 0);

}  // namespace cli
