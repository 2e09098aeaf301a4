// One harness body for the four parsers: a message's bytes in, the record checked against the bytes.
#pragma once

#include "platform/rtnl/netlink_message.h"
#include "tests/fuzz/fuzz_check.h"

#include <cstdint>
#include <cstring>
#include <string_view>

namespace qn_fuzz {

// Runs parse on the input twice, with and without a reason, and checks the results agree with
// each other and with the contract: a record and a reason never come together, and a message of
// another type gives neither. check(record, message) checks the record against the message.
template <typename Parse, typename Check>
void fuzzParser(const std::uint8_t* data, std::size_t size, std::uint16_t recordType, Parse parse, Check check)
{
    const platform::rtnl::Bytes message(data, size);
    constexpr std::string_view untouched = "untouched";
    std::string_view malformed = untouched;
    const auto record = parse(message, &malformed);
    const auto quiet = parse(message, nullptr);
    QN_FUZZ_CHECK(record.has_value() == quiet.has_value());
    if (record) {
        QN_FUZZ_CHECK(malformed == untouched);
        check(*record, message);
    } else {
        QN_FUZZ_CHECK(!malformed.empty());
    }
    const auto header = platform::rtnl::readMessageHeader(message);
    if (header && header->nlmsg_type != recordType)
        QN_FUZZ_CHECK(!record && malformed == untouched);
}

// The family header's byte or 32-bit field at offset, from a message the parser accepted.
inline std::uint8_t familyByte(platform::rtnl::Bytes message, std::size_t offset)
{
    QN_FUZZ_CHECK(message.size() > NLMSG_HDRLEN + offset);
    return message[NLMSG_HDRLEN + offset];
}

inline std::int32_t familyInt(platform::rtnl::Bytes message, std::size_t offset)
{
    QN_FUZZ_CHECK(message.size() >= NLMSG_HDRLEN + offset + 4);
    std::int32_t value;
    std::memcpy(&value, message.data() + NLMSG_HDRLEN + offset, sizeof value);
    return value;
}

}  // namespace qn_fuzz
