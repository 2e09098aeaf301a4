// One line of Debian's ieee-data CSV files: Registry,Assignment,Organization Name,Organization Address.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace cli {

// Views into the line, or into the store for a field whose doubled quotes had to be undone.
struct RegistryEntry {
    std::string_view registry;      // "MA-L", "MA-M", "MA-S", "IAB"
    std::string_view assignment;    // upper-case hex digits: 6, 7 or 9 of them
    std::string_view organization;  // as the registry spells it, "Private" included
};

// Splits one line (without its line end) into its fields, RFC 4180 style: a quoted field may
// hold commas and doubled quotes. nullopt for a line with fewer than three fields, an
// unterminated quote, or an assignment that is not 6, 7 or 9 upper-case hex digits (the header
// line among them). store keeps what the views of unescaped fields point into.
[[nodiscard]] std::optional<RegistryEntry> parseRegistryLine(std::string_view line, std::deque<std::string>& store);

// The line that holds position at in text, without its line end ("\n" or "\r\n").
[[nodiscard]] std::string_view lineAround(std::string_view text, std::size_t at);

}  // namespace cli
