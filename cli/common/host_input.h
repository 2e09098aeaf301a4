// Checks of a HOST argument before it reaches the resolver, and a safe rendering of it for messages.
#pragma once

#include "cli/common/printable.h"  // printable(), for quoting a HOST in a message

#include <optional>
#include <string>
#include <string_view>

namespace cli {

inline constexpr std::size_t kMaxHostLength = 255;

// Why text cannot be a host name or address ("is empty", "is longer than 255 bytes", "contains
// a control character", "contains a format directive (%n)"); nullopt when it may be one. A
// scoped IPv6 literal ("fe80::1%eth0") is not taken for a format directive.
[[nodiscard]] std::optional<std::string> hostInputProblem(std::string_view text);

}  // namespace cli
