// The harnesses' own reading of UTF-8 and of what a terminal acts on, shared by the escaping
// oracles and independent of the product's: what they check is never judged by the code checked.
#pragma once

#include <cstddef>
#include <string_view>

namespace fuzz {

struct Decoded {
    char32_t point;  // kInvalid for a byte that starts no valid sequence
    std::size_t length;
};

inline constexpr char32_t kInvalid = 0xffffffff;

// UTF-8 by the code point's value: the shortest form, no surrogate, nothing above U+10FFFF. text
// must not be empty.
inline Decoded decode(std::string_view text)
{
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80)
        return {lead, 1};
    const std::size_t length = lead >= 0xf8 ? 0 : lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 0;
    if (length == 0 || text.size() < length)
        return {kInvalid, 1};
    char32_t point = lead & (0x7f >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte & 0xc0) != 0x80)
            return {kInvalid, 1};
        point = (point << 6) | (byte & 0x3f);
    }
    static constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < kShortest[length] || point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff))
        return {kInvalid, 1};
    return {point, length};
}

// C0 controls, DEL, C1 controls, the bidirectional and isolate controls.
inline bool terminalActive(char32_t point)
{
    return point < 0x20 || (point >= 0x7f && point <= 0x9f) || point == 0x061c || point == 0x200e
           || point == 0x200f || (point >= 0x202a && point <= 0x202e) || (point >= 0x2066 && point <= 0x2069);
}

}  // namespace fuzz
