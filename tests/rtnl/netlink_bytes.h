// Builds netlink messages byte by byte, well-formed or deliberately broken, for parser tests.
#pragma once

#include <linux/netlink.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace qntest {

using ByteVector = std::vector<std::uint8_t>;

class MessageBuilder {
public:
    MessageBuilder(std::uint16_t type, std::uint32_t sequence = 1, std::uint32_t portId = 0,
                   std::uint16_t flags = NLM_F_MULTI);

    // The family header (ndmsg, ifinfomsg ...), padded to four bytes.
    template <typename Header>
    MessageBuilder& family(const Header& header)
    {
        return raw(&header, sizeof header).pad();
    }
    MessageBuilder& attribute(std::uint16_t type, std::span<const std::uint8_t> payload);
    MessageBuilder& attribute(std::uint16_t type, std::string_view text);  // with its NUL
    MessageBuilder& attribute(std::uint16_t type, std::uint32_t value);
    // An attribute header claiming length bytes in all, followed by nothing.
    MessageBuilder& attributeHeader(std::uint16_t length, std::uint16_t type);
    MessageBuilder& beginNested(std::uint16_t type);
    MessageBuilder& endNested();
    MessageBuilder& raw(const void* data, std::size_t size);
    MessageBuilder& pad();
    // nlmsg_len to write instead of the real length.
    MessageBuilder& claimLength(std::uint32_t length);

    [[nodiscard]] ByteVector bytes() const;

private:
    ByteVector bytes_;
    std::vector<std::size_t> nests_;
    std::uint32_t claimed_ = 0;
    bool claim_ = false;
};

// Messages of one buffer, each padded as the kernel pads them.
[[nodiscard]] ByteVector concat(std::initializer_list<ByteVector> messages);

// A heap copy of exactly bytes.size() bytes, so that AddressSanitizer catches any read past it.
struct ExactBuffer {
    explicit ExactBuffer(const ByteVector& bytes);
    [[nodiscard]] std::span<const std::uint8_t> span() const { return {data.get(), size}; }
    std::unique_ptr<std::uint8_t[]> data;
    std::size_t size;
};

// An NLMSG_DONE message carrying error (0 for none); withPayload false omits the error field.
[[nodiscard]] ByteVector doneMessage(std::uint32_t sequence, std::uint32_t portId, int error,
                                     bool withPayload = true, std::uint16_t flags = NLM_F_MULTI);
// An NLMSG_ERROR message carrying error; truncated keeps only the error field.
[[nodiscard]] ByteVector errorMessage(std::uint32_t sequence, std::uint32_t portId, int error,
                                      bool truncated = false);

// The bytes a string of hex digit pairs spells ("2400..."); fails the process on anything else.
[[nodiscard]] ByteVector fromHex(std::string_view hex);

}  // namespace qntest
