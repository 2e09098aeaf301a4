// Byte-level builder of netlink messages for tests.
#include "tests/rtnl/netlink_bytes.h"

#include "platform/mac/mac_address.h"

#include <cstdlib>

namespace qntest {

// Assembles netlink messages as plain bytes, in the order of the calls and in host byte order,
// without checking that they make sense. The constructor writes the message header with a zero
// length and the other calls append to it; bytes() puts the length into a copy, so a builder can
// be read and then continued. Nested attributes are closed in the reverse order of opening, their
// lengths being patched in afterwards. The free functions below build whole replies from this or
// join several messages into one buffer.
MessageBuilder::MessageBuilder(std::uint16_t type, std::uint32_t sequence, std::uint32_t portId,
                               std::uint16_t flags)
{
    nlmsghdr header{};
    header.nlmsg_type = type;
    header.nlmsg_flags = flags;
    header.nlmsg_seq = sequence;
    header.nlmsg_pid = portId;
    raw(&header, sizeof header);
}

MessageBuilder& MessageBuilder::raw(const void* data, std::size_t size)
{
    const auto* begin = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), begin, begin + size);
    return *this;
}

MessageBuilder& MessageBuilder::pad()
{
    // Rounds up to a multiple of four: 17 bytes become 20, and 20 stay 20.
    bytes_.resize(NLMSG_ALIGN(bytes_.size()), 0);
    return *this;
}

MessageBuilder& MessageBuilder::attribute(std::uint16_t type, std::span<const std::uint8_t> payload)
{
    nlattr header{};
    // Counts header and payload but not the padding: six bytes of payload give 10, followed by two
    // zeros. The field has 16 bits, so a payload above 65531 bytes would wrap.
    header.nla_len = static_cast<std::uint16_t>(NLA_HDRLEN + payload.size());
    header.nla_type = type;
    raw(&header, sizeof header);
    raw(payload.data(), payload.size());
    return pad();
}

MessageBuilder& MessageBuilder::attribute(std::uint16_t type, std::string_view text)
{
    ByteVector payload(text.begin(), text.end());
    payload.push_back(0);
    // The vector converts to a span, so this calls the overload above and not itself.
    return attribute(type, payload);
}

MessageBuilder& MessageBuilder::attribute(std::uint16_t type, std::uint32_t value)
{
    std::uint8_t payload[sizeof value];
    std::memcpy(payload, &value, sizeof value);
    return attribute(type, payload);
}

MessageBuilder& MessageBuilder::attributeHeader(std::uint16_t length, std::uint16_t type)
{
    nlattr header{};
    header.nla_len = length;
    header.nla_type = type;
    return raw(&header, sizeof header);
}

MessageBuilder& MessageBuilder::beginNested(std::uint16_t type)
{
    // An offset and not a pointer, because bytes_ may move as it grows. The vector works as a
    // stack, so nests can lie inside one another.
    nests_.push_back(bytes_.size());
    return attributeHeader(0, type | NLA_F_NESTED);
}

MessageBuilder& MessageBuilder::endNested()
{
    // Needs an open beginNested: back() on an empty vector is undefined.
    const std::size_t start = nests_.back();
    nests_.pop_back();
    // Measured from the nest's own header, so that header is included: one 32-bit attribute inside
    // gives 4 + 8 = 12.
    const auto length = static_cast<std::uint16_t>(bytes_.size() - start);
    std::memcpy(bytes_.data() + start, &length, sizeof length);
    return *this;
}

MessageBuilder& MessageBuilder::claimLength(std::uint32_t length)
{
    claimed_ = length;
    claim_ = true;
    return *this;
}

ByteVector MessageBuilder::bytes() const
{
    ByteVector out = bytes_;
    // The separate flag lets a test claim any length, even 0. nlmsg_len is the first field of the
    // header, so it goes to the start of the copy.
    const auto length = claim_ ? claimed_ : static_cast<std::uint32_t>(out.size());
    std::memcpy(out.data(), &length, sizeof length);
    return out;
}

ByteVector concat(std::initializer_list<ByteVector> messages)
{
    ByteVector out;
    for (const ByteVector& message : messages) {
        out.insert(out.end(), message.begin(), message.end());
        // Pads between messages without touching their nlmsg_len. An empty vector adds nothing, so
        // a buffer can be built up from one.
        out.resize(NLMSG_ALIGN(out.size()), 0);
    }
    return out;
}

ExactBuffer::ExactBuffer(const ByteVector& bytes)
    : data(std::make_unique<std::uint8_t[]>(bytes.empty() ? 1 : bytes.size())), size(bytes.size())
{
    // Empty input still allocates one byte but keeps size 0, so the span is empty with a pointer
    // that is not null.
    if (!bytes.empty())
        std::memcpy(data.get(), bytes.data(), bytes.size());
}

ByteVector doneMessage(std::uint32_t sequence, std::uint32_t portId, int error, bool withPayload,
                       std::uint16_t flags)
{
    MessageBuilder builder(NLMSG_DONE, sequence, portId, flags);
    if (withPayload)
        builder.raw(&error, sizeof error);
    return builder.bytes();
}

ByteVector errorMessage(std::uint32_t sequence, std::uint32_t portId, int error, bool truncated)
{
    MessageBuilder builder(NLMSG_ERROR, sequence, portId, 0);
    if (truncated) {
        // Gives a message of 16 + 4 = 20 bytes, where the full nlmsgerr, which also holds a
        // message header, makes it 36.
        builder.raw(&error, sizeof error);
    } else {
        nlmsgerr body{};
        body.error = error;
        builder.raw(&body, sizeof body);
    }
    return builder.bytes();
}

ByteVector fromHex(std::string_view hex)
{
    const auto digit = platform::hexDigitValue;
    ByteVector out;
    if (hex.size() % 2 != 0)
        std::abort();
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = digit(hex[i]);
        const int low = digit(hex[i + 1]);
        if (high < 0 || low < 0)
            std::abort();
        // The first digit is the high half: "2f" gives 2 * 16 + 15 = 47.
        out.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return out;
}

}  // namespace qntest
