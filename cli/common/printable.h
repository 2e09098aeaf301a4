// Untrusted text made safe for every sink: which characters a terminal could act on is decided
// here, from the bytes alone, and each sink (text, JSON, CSV, messages) shows those its own way.
#pragma once

#include <algorithm>
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

namespace cli {

inline constexpr std::size_t kUncut = std::numeric_limits<std::size_t>::max();

// One character at the start of untrusted text.
struct TextCharacter {
    std::size_t length;  // bytes: a UTF-8 sequence, or one byte that starts none
    bool valid;          // a UTF-8 sequence (else one stray byte)
    // Never shown as it is: C0 controls, DEL, C1 controls (U+0080-U+009F), bidirectional controls
    // (U+061C, U+200E, U+200F, U+202A-U+202E, U+2066-U+2069), bytes that are not UTF-8, and '\',
    // which starts every escape.
    bool escaped;
    char32_t point;  // the code point of a valid one
};

// The character at the start of text, which must not be empty.
[[nodiscard]] TextCharacter characterAt(std::string_view text);

// How many bytes at the start of text are printable ASCII other than '\' and '"': bytes that no
// sink changes or quotes, so that each copies such a run as it is.
[[nodiscard]] inline std::size_t plainRun(std::string_view text)
{
    const auto end = std::find_if(text.begin(), text.end(),
                                  [](char c) { return c < 0x20 || c >= 0x7f || c == '"' || c == '\\'; });
    return static_cast<std::size_t>(end - text.begin());
}

// text with every escaped character shown as \xNN, one for each of its bytes. Text longer than
// limit bytes is cut before the first character that does not fit and ends in "...".
[[nodiscard]] std::string printable(std::string_view text, std::size_t limit = 64);
// The same, as a view of text itself when nothing changes, else of scratch.
[[nodiscard]] std::string_view printable(std::string_view text, std::size_t limit, std::string& scratch);

// Whether printable() would change anything in text besides cutting it.
[[nodiscard]] bool needsEscaping(std::string_view text);

}  // namespace cli
