// Fuzzes the escaping of text for terminals against a decoder of its own: nothing a terminal acts
// on and no invalid UTF-8 comes out, a cut never falls inside a character, and every character
// that is safe is shown as it is. The first byte is the limit.
#include "cli/common/printable.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/text_oracle.h"

#include <limits>
#include <string>
#include <string_view>

namespace {

using fuzz::decode;
using fuzz::Decoded;
using fuzz::kInvalid;
using fuzz::terminalActive;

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
