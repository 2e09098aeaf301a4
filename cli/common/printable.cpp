// Escaping one UTF-8 character at a time, so that a cut never splits a sequence.
#include "cli/common/printable.h"

#include "cli/common/utf8.h"

#include <algorithm>

namespace cli {
namespace {

bool isBidiControl(char32_t point)
{
    return point == 0x061c || point == 0x200e || point == 0x200f || (point >= 0x202a && point <= 0x202e)
           || (point >= 0x2066 && point <= 0x2069);
}

}  // namespace

TextCharacter characterAt(std::string_view text)
{
    const std::size_t length = utf8SequenceLength(text);
    if (length == 0)
        return {1, false, true, 0};
    if (length == 1) {
        const auto byte = static_cast<unsigned char>(text[0]);
        return {1, true, byte < 0x20 || byte == 0x7f || byte == '\\', byte};
    }
    // Below U+00A0, a sequence of two bytes is a C1 control.
    const char32_t point = utf8CodePoint(text, length);
    return {length, true, point <= 0x9f || isBidiControl(point), point};
}

std::string_view printable(std::string_view text, std::size_t limit, std::string& scratch)
{
    const std::size_t plain = plainRun(text);
    if (plain == text.size() && plain <= limit)
        return text;
    static constexpr char kHex[] = "0123456789abcdef";
    scratch.assign(text.substr(0, std::min(plain, limit)));
    std::size_t used = scratch.size();
    while (used < text.size()) {
        const TextCharacter character = characterAt(text.substr(used));
        if (used + character.length > limit) {
            scratch += "...";
            break;
        }
        const std::string_view bytes = text.substr(used, character.length);
        if (character.escaped) {
            for (char c : bytes) {
                const auto byte = static_cast<unsigned char>(c);
                scratch += "\\x";
                scratch.push_back(kHex[byte >> 4]);
                scratch.push_back(kHex[byte & 0x0f]);
            }
        } else {
            scratch.append(bytes);
        }
        used += character.length;
    }
    return scratch;
}

std::string printable(std::string_view text, std::size_t limit)
{
    std::string scratch;
    return std::string(printable(text, limit, scratch));
}

bool needsEscaping(std::string_view text)
{
    text.remove_prefix(plainRun(text));
    while (!text.empty()) {
        const TextCharacter character = characterAt(text);
        if (character.escaped)
            return true;
        text.remove_prefix(character.length);
    }
    return false;
}

}  // namespace cli
