// Bounds-checked reading of netlink messages and attributes.
#include "platform/iphlpapi/netlink_message.h"

#include <cstring>

namespace platform::iphlpapi {

// Cuts raw netlink bytes into bounded views. A header is accepted only if its stated length covers
// itself and fits the bytes given; splitMessage relies on that to separate the fixed family part
// from the attributes, which collectAttributes then files by type. The views point into the
// caller's buffer, which must outlive them. Nullopt means failure, except from collectAttributes,
// where it means success.
std::optional<nlmsghdr> readMessageHeader(Bytes bytes)
{
    nlmsghdr header;
    if (bytes.size() < sizeof header)
        return std::nullopt;
    // Copied out: crafted or packed buffers need not be aligned.
    std::memcpy(&header, bytes.data(), sizeof header);
    if (header.nlmsg_len < sizeof header || header.nlmsg_len > bytes.size())
        return std::nullopt;
    return header;
}

// The header must come from readMessageHeader on these same bytes, since the length is not checked
// again here.
Bytes messageBytes(Bytes bytes, const nlmsghdr& header)
{
    return bytes.first(header.nlmsg_len);
}

std::optional<MessageBody> splitMessage(Bytes message, std::size_t familySize)
{
    const auto header = readMessageHeader(message);
    if (!header)
        return std::nullopt;
    const Bytes own = messageBytes(message, *header);
    const std::size_t familyStart = NLMSG_HDRLEN;
    if (own.size() < familyStart + familySize)
        return std::nullopt;
    MessageBody body;
    body.family = own.subspan(familyStart, familySize);
    // A 5-byte family part puts the attributes at 16 + 8 = 24; a message ending at 21 then simply
    // has none.
    const std::size_t attributesStart = familyStart + NLMSG_ALIGN(familySize);
    body.attributes = attributesStart < own.size() ? own.subspan(attributesStart) : Bytes{};
    return body;
}

// A repeated type keeps its last payload, and types beyond the table are skipped. Slots filled
// before a failure stay filled.
std::optional<std::string_view> collectAttributes(Bytes attributes, AttributeTable table)
{
    std::size_t offset = 0;
    // Fewer than a header's bytes at the end are padding.
    while (attributes.size() - offset >= NLA_HDRLEN) {
        nlattr attribute;
        std::memcpy(&attribute, attributes.data() + offset, sizeof attribute);
        const std::size_t remaining = attributes.size() - offset;
        if (attribute.nla_len < NLA_HDRLEN)
            return "attribute shorter than its header";
        if (attribute.nla_len > remaining)
            return "attribute runs past the end of its message";
        // The nested and byte-order flags share this field with the number.
        const unsigned type = attribute.nla_type & NLA_TYPE_MASK;
        if (type < table.size())
            table[type] = attributes.subspan(offset + NLA_HDRLEN, attribute.nla_len - NLA_HDRLEN);
        // A last attribute of 7 bytes may lack its padding: the step of 8 would pass the end and
        // make the unsigned subtraction above wrap.
        const std::size_t step = NLA_ALIGN(attribute.nla_len);
        if (step >= remaining)
            break;
        offset += step;
    }
    return std::nullopt;
}

// Bytes after the first zero are ignored; a lone zero gives an empty string, not nullopt.
std::optional<std::string_view> attributeString(Bytes payload)
{
    if (payload.empty())
        return std::nullopt;
    const void* end = std::memchr(payload.data(), '\0', payload.size());
    if (end == nullptr)
        return std::nullopt;
    const auto length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - payload.data());
    return std::string_view(reinterpret_cast<const char*>(payload.data()), length);
}

}  // namespace platform::iphlpapi
