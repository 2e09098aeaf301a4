// UTF-8 sequences as RFC 3629 allows them: no overlong forms, no surrogates, nothing above U+10FFFF.
#pragma once

#include <cstddef>
#include <string_view>

namespace cli {

// Length of the valid UTF-8 sequence at the start of text, 0 when it is not one (or text is empty).
[[nodiscard]] std::size_t utf8SequenceLength(std::string_view text);

// The code point of a sequence that utf8SequenceLength measured as length bytes.
[[nodiscard]] char32_t utf8CodePoint(std::string_view text, std::size_t length);

}  // namespace cli
