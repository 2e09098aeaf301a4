// Bounds-checked views of one netlink message: its header, its family header and its attributes.
#pragma once

#include <linux/netlink.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace platform::rtnl {

using Bytes = std::span<const std::uint8_t>;

// The header of the message at the start of bytes; nullopt when bytes are shorter than a
// header or than the length the header claims.
[[nodiscard]] std::optional<nlmsghdr> readMessageHeader(Bytes bytes);

// The message's own bytes (nlmsg_len of them); the header must have been read from bytes.
[[nodiscard]] Bytes messageBytes(Bytes bytes, const nlmsghdr& header);

// The family header of familySize bytes after the netlink header, and the attributes after it;
// nullopt when the message is too short for the family header. header was read from message.
struct MessageBody {
    Bytes family;
    Bytes attributes;
};
[[nodiscard]] std::optional<MessageBody> splitMessage(Bytes message, const nlmsghdr& header,
                                                      std::size_t familySize);

struct Attribute {
    std::uint16_t type;  // without the nested and byte-order flags
    Bytes payload;
};

// Walks a run of attributes one by one, checking each length before it is read.
class AttributeReader {
public:
    explicit AttributeReader(Bytes attributes) : attributes_(attributes) {}
    // The next attribute; false at the end of the run or at a malformed attribute, which
    // malformed() then names.
    [[nodiscard]] bool next(Attribute& attribute);
    [[nodiscard]] std::optional<std::string_view> malformed() const { return malformed_; }

private:
    Bytes attributes_;
    std::size_t offset_ = 0;
    std::optional<std::string_view> malformed_;
};

// Attribute payloads by type; an empty optional is an absent attribute.
using AttributeTable = std::span<std::optional<Bytes>>;

// Fills table from a run of attributes. Types beyond the table are skipped (a newer kernel may
// add some); a later attribute of a type replaces an earlier one. Returns a reason when an
// attribute is shorter than its own header or runs past the end of the run.
[[nodiscard]] std::optional<std::string_view> collectAttributes(Bytes attributes, AttributeTable table);

// A string attribute's text up to its terminating NUL; nullopt when there is none.
[[nodiscard]] std::optional<std::string_view> attributeString(Bytes payload);

}  // namespace platform::rtnl
