// Measuring and decoding one UTF-8 sequence.
#include "cli/common/utf8.h"

namespace cli {

// The length of the sequence at the start of text, 1 to 4, or 0 when text is empty, cut short or
// not valid UTF-8.
std::size_t utf8SequenceLength(std::string_view text)
{
    if (text.empty())
        return 0;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    std::size_t length;
    unsigned char low = 0x80;
    unsigned char high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        // Narrower ranges for the second byte refuse overlong forms (after 0xe0 and 0xf0),
        // surrogates (after 0xed) and points above U+10FFFF (after 0xf4).
        if (lead == 0xe0)
            low = 0xa0;
        if (lead == 0xed)
            high = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0)
            low = 0x90;
        if (lead == 0xf4)
            high = 0x8f;
    } else {
        return 0;
    }
    if (text.size() < length)
        return 0;
    if (byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xbf)
            return 0;
    }
    return length;
}

// Checks nothing itself: length must be a nonzero result of utf8SequenceLength() for this text.
// For 0xc3 0xa9 the lead gives 3, and 3 << 6 | 0x29 is U+00E9.
char32_t utf8CodePoint(std::string_view text, std::size_t length)
{
    static constexpr unsigned char kLeadMask[] = {0, 0x7f, 0x1f, 0x0f, 0x07};
    char32_t point = static_cast<unsigned char>(text[0]) & kLeadMask[length];
    for (std::size_t i = 1; i < length; ++i)
        point = (point << 6) | (static_cast<unsigned char>(text[i]) & 0x3f);
    return point;
}

}  // namespace cli
