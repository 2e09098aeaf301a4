// Bounds-checked reading of netlink messages and attributes.
#include "platform/rtnl/netlink_message.h"

#include <algorithm>
#include <cstring>

namespace platform::rtnl {

// Cuts a received buffer into views without copying payloads: readMessageHeader checks the claimed
// length, splitMessage separates family header and attributes, and AttributeReader walks the
// attributes for collectAttributes or a caller's own loop. Since the views point into the caller's
// buffer, that buffer must outlive them. The length checks build on each other: messageBytes
// relies on a header that readMessageHeader accepted for the same bytes.
std::optional<nlmsghdr> readMessageHeader(Bytes bytes)
{
    nlmsghdr header;
    if (bytes.size() < sizeof header)
        return std::nullopt;
    // Copied out: crafted or packed buffers need not be aligned.
    std::memcpy(&header, bytes.data(), sizeof header);
    // The lower bound also keeps callers' loops moving, as a length of 0 would never advance them.
    if (header.nlmsg_len < sizeof header || header.nlmsg_len > bytes.size())
        return std::nullopt;
    return header;
}

Bytes messageBytes(Bytes bytes, const nlmsghdr& header)
{
    return bytes.first(header.nlmsg_len);
}

std::optional<MessageBody> splitMessage(Bytes message, const nlmsghdr& header, std::size_t familySize)
{
    const Bytes own = messageBytes(message, header);
    const std::size_t familyStart = NLMSG_HDRLEN;
    if (own.size() < familyStart + familySize)
        return std::nullopt;
    MessageBody body;
    body.family = own.subspan(familyStart, familySize);
    // The family header is padded to 4 bytes: one of 1 byte puts the attributes at 16 + 4 = 20. A
    // message ending before that has none.
    const std::size_t attributesStart = familyStart + NLMSG_ALIGN(familySize);
    body.attributes = attributesStart < own.size() ? own.subspan(attributesStart) : Bytes{};
    return body;
}

bool AttributeReader::next(Attribute& attribute)
{
    // Fewer than a header's bytes at the end are padding.
    if (malformed_ || attributes_.size() - offset_ < NLA_HDRLEN)
        return false;
    nlattr header;
    std::memcpy(&header, attributes_.data() + offset_, sizeof header);
    const std::size_t remaining = attributes_.size() - offset_;
    if (header.nla_len < NLA_HDRLEN) {
        malformed_ = "attribute shorter than its header";
        return false;
    }
    if (header.nla_len > remaining) {
        malformed_ = "attribute runs past the end of its message";
        return false;
    }
    // The nested and byte-order flags share this field with the type and would spoil comparisons
    // and table indexes.
    attribute.type = header.nla_type & NLA_TYPE_MASK;
    attribute.payload = attributes_.subspan(offset_ + NLA_HDRLEN, header.nla_len - NLA_HDRLEN);
    // The last attribute may lack its padding: with length 7 and 7 bytes remaining, the aligned 8
    // is cut to 7. Otherwise offset_ would pass the end and the unsigned subtraction in the next
    // call would wrap.
    offset_ = std::min(remaining, static_cast<std::size_t>(NLA_ALIGN(header.nla_len))) + offset_;
    return true;
}

std::optional<std::string_view> collectAttributes(Bytes attributes, AttributeTable table)
{
    AttributeReader reader(attributes);
    Attribute attribute;
    while (reader.next(attribute)) {
        if (attribute.type < table.size())
            table[attribute.type] = attribute.payload;
    }
    return reader.malformed();
}

std::optional<std::string_view> attributeString(Bytes payload)
{
    if (payload.empty())
        return std::nullopt;
    // Bytes after the first NUL are ignored. A lone NUL gives an empty string, not nullopt, so
    // callers that need text must check for that.
    const void* end = std::memchr(payload.data(), '\0', payload.size());
    if (end == nullptr)
        return std::nullopt;
    const auto length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - payload.data());
    return std::string_view(reinterpret_cast<const char*>(payload.data()), length);
}

}  // namespace platform::rtnl
