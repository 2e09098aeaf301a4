// Escaping for terminals, one UTF-8 character at a time, so that a cut never splits a sequence.
#include "cli/common/printable.h"

#include "cli/common/utf8.h"

namespace cli {
namespace {

bool isBidiControl(char32_t point)
{
    return point == 0x061c || point == 0x200e || point == 0x200f || (point >= 0x202a && point <= 0x202e)
           || (point >= 0x2066 && point <= 0x2069);
}

struct Character {
    std::size_t length;  // bytes
    bool escaped;        // all of them shown as \xNN
};

// The character at the start of text; a byte that starts no valid sequence is one by itself.
Character characterAt(std::string_view text)
{
    const std::size_t length = utf8SequenceLength(text);
    if (length == 0)
        return {1, true};
    if (length == 1) {
        const auto byte = static_cast<unsigned char>(text[0]);
        return {1, byte < 0x20 || byte == 0x7f || byte == '\\'};
    }
    // Below U+00A0, a sequence of two bytes is a C1 control.
    const char32_t point = utf8CodePoint(text, length);
    return {length, point <= 0x9f || isBidiControl(point)};
}

}  // namespace

std::string printable(std::string_view text, std::size_t limit)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string shown;
    std::size_t used = 0;
    while (used < text.size()) {
        const Character character = characterAt(text.substr(used));
        if (used + character.length > limit) {
            shown += "...";
            break;
        }
        const std::string_view bytes = text.substr(used, character.length);
        if (character.escaped) {
            for (char c : bytes) {
                const auto byte = static_cast<unsigned char>(c);
                shown += "\\x";
                shown.push_back(kHex[byte >> 4]);
                shown.push_back(kHex[byte & 0x0f]);
            }
        } else {
            shown.append(bytes);
        }
        used += character.length;
    }
    return shown;
}

bool needsEscaping(std::string_view text)
{
    while (!text.empty()) {
        const Character character = characterAt(text);
        if (character.escaped)
            return true;
        text.remove_prefix(character.length);
    }
    return false;
}

}  // namespace cli
