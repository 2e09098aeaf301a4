// Untrusted text made safe to quote on a terminal or in a message.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cli {

// text with every byte that a terminal could act on shown as \xNN: C0 controls, DEL, the UTF-8
// of C1 controls (U+0080-U+009F) and of bidirectional controls (U+061C, U+200E, U+200F,
// U+202A-U+202E, U+2066-U+2069), bytes that are not UTF-8, and '\' itself. Text longer than
// limit bytes is cut before the first character that does not fit and ends in "...".
[[nodiscard]] std::string printable(std::string_view text, std::size_t limit = 64);

// Whether printable() would change anything in text besides cutting it.
[[nodiscard]] bool needsEscaping(std::string_view text);

}  // namespace cli
