// Fuzzes the escaping of text for terminals against a decoder of its own: nothing a terminal acts
// on and no invalid UTF-8 comes out, a cut never falls inside a character, and every character
// that is safe is shown as it is. The first byte is the limit.
#include "cli/common/printable.h"
#include "tests/fuzz/fuzz_check.h"

#include <limits>
#include <string>
#include <string_view>

namespace {

struct Decoded {
    char32_t point;  // kInvalid for a byte that starts no valid sequence
    std::size_t length;
};

constexpr char32_t kInvalid = 0xffffffff;

// UTF-8 by the code point's value: the shortest form, no surrogate, nothing above U+10FFFF.
Decoded decode(std::string_view text)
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

bool terminalActive(char32_t point)
{
    return point < 0x20 || (point >= 0x7f && point <= 0x9f) || point == 0x061c || point == 0x200e
           || point == 0x200f || (point >= 0x202a && point <= 0x202e) || (point >= 0x2066 && point <= 0x2069);
}

void checkSafe(std::string_view shown)
{
    while (!shown.empty()) {
        const Decoded character = decode(shown);
        QN_FUZZ_CHECK(character.point != kInvalid);
        QN_FUZZ_CHECK(!terminalActive(character.point));
        shown.remove_prefix(character.length);
    }
}

// What printable() must give: each character as it is or as \xNN bytes, as many as fit.
std::string expected(std::string_view text, std::size_t limit)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string shown;
    std::size_t used = 0;
    while (used < text.size()) {
        const Decoded character = decode(text.substr(used));
        if (used + character.length > limit)
            return shown + "...";
        const std::string_view bytes = text.substr(used, character.length);
        if (character.point == kInvalid || terminalActive(character.point) || character.point == '\\') {
            for (char c : bytes) {
                shown += "\\x";
                shown += kHex[static_cast<unsigned char>(c) >> 4];
                shown += kHex[static_cast<unsigned char>(c) & 0x0f];
            }
        } else {
            shown.append(bytes);
        }
        used += character.length;
    }
    return shown;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t limit = data[0];
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

    const std::string shown = cli::printable(text, limit);
    checkSafe(shown);
    QN_FUZZ_CHECK(shown == expected(text, limit));
    const std::string whole = cli::printable(text, std::numeric_limits<std::size_t>::max());
    QN_FUZZ_CHECK(cli::needsEscaping(text) == (whole != text));

    // The run every sink copies as it is stops at the first byte that is not printable ASCII,
    // at a quote and at a backslash.
    const std::size_t plain = cli::plainRun(text);
    QN_FUZZ_CHECK(plain <= text.size());
    for (std::size_t i = 0; i <= plain && i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        QN_FUZZ_CHECK((i < plain) == (byte >= 0x20 && byte < 0x7f && byte != '"' && byte != '\\'));
    }
    return 0;
}
