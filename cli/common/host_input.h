// Checks of a HOST argument before it reaches the resolver, and a safe rendering of it for messages.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cli {

inline constexpr std::size_t kMaxHostLength = 255;

// Why text cannot be a host name or address ("is empty", "is longer than 255 bytes", "contains
// a control character", "contains a format directive (%n)"); nullopt when it may be one. A
// scoped IPv6 literal ("fe80::1%eth0") is not taken for a format directive.
[[nodiscard]] std::optional<std::string> hostInputProblem(std::string_view text);

// text with control characters and other non-printing bytes shown as \xNN and long text cut
// to limit bytes with "...", for quoting untrusted text in a message or on a terminal.
[[nodiscard]] std::string printable(std::string_view text, std::size_t limit = 64);

}  // namespace cli
