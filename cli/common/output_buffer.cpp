// Buffered standard output and the UTF-8 repair that JSON output needs for names from files.
#include "cli/common/output_buffer.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace cli {
namespace {

constexpr std::size_t kFlushSize = 1 << 16;

// Length of the valid UTF-8 sequence at the start of text, 0 when it is not one.
std::size_t sequenceLength(std::string_view text)
{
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

}  // namespace

bool isAscii(std::string_view text)
{
    // Eight bytes at a time: every vendor name of a table passes through here.
    constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
    std::size_t at = 0;
    std::uint64_t seen = 0;
    for (; at + 8 <= text.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + at, sizeof word);
        seen |= word;
    }
    for (; at < text.size(); ++at)
        seen |= static_cast<unsigned char>(text[at]);
    return (seen & kHighBits) == 0;
}

OutputBuffer::~OutputBuffer()
{
    // What is held was never meant to be written by itself.
    if (!holding_)
        (void)flush();
}

void OutputBuffer::flushIfLarge()
{
    if (text_.size() < kFlushSize)
        return;
    if (!holding_) {
        (void)flush();
        return;
    }
    pieces_.push_back(std::move(text_));
    text_ = std::string();
    text_.reserve(kFlushSize + kFlushSize / 4);
}

void OutputBuffer::discard()
{
    text_.clear();
    pieces_.clear();
}

void OutputBuffer::adopt(OutputBuffer& other)
{
    for (std::string& piece : other.pieces_) {
        if (text_.empty())
            text_ = std::move(piece);
        else
            text_.append(piece);
        flushIfLarge();
    }
    other.pieces_.clear();
    append(other.text_);
    other.text_.clear();
}

bool OutputBuffer::flush()
{
    if (!text_.empty() && error_ == 0) {
        if (std::fwrite(text_.data(), 1, text_.size(), stream_) != text_.size())
            error_ = errno != 0 ? errno : EIO;
    }
    text_.clear();
    if (error_ == 0 && std::fflush(stream_) != 0)
        error_ = errno != 0 ? errno : EIO;
    return error_ == 0;
}

std::string validUtf8(std::string_view text)
{
    if (isAscii(text))
        return std::string(text);
    std::string valid;
    valid.reserve(text.size());
    while (!text.empty()) {
        const std::size_t length = sequenceLength(text);
        if (length == 0) {
            valid += "\xef\xbf\xbd";
            text.remove_prefix(1);
        } else {
            valid.append(text.substr(0, length));
            text.remove_prefix(length);
        }
    }
    return valid;
}

}  // namespace cli
