// Fuzzes the scan's reader of received ICMPv6 messages. The first byte picks the hop limit (its low
// bit: 255 or 64) and the link's address length (the rest, 0 to 32); the others are the message.
// What it takes must be in the message as read, and an advertisement made from what it read, as
// the scan's own solicitation is made, reads back the same.
#include "cli/quistral/icmpv6_packets.h"
#include "tests/fuzz/fuzz_check.h"

#include <algorithm>
#include <span>
#include <vector>

#include <sys/socket.h>

using platform::rtnl::IpAddress;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const int hopLimit = (data[0] & 1) != 0 ? 255 : 64;
    const std::size_t linkLength = (data[0] >> 1) % 33;
    const std::span<const std::uint8_t> message(data + 1, size - 1);
    IpAddress source;
    source.family = AF_INET6;
    source.bytes[0] = 0xfe;
    source.bytes[1] = 0x80;
    source.bytes[15] = 1;
    const std::optional<quistral::Icmpv6Answer> answer =
        quistral::readIcmpv6Answer(message, source, hopLimit, 0x1234, linkLength);
    if (!answer)
        return 0;
    QN_FUZZ_CHECK(message.size() >= 8 && message[1] == 0);
    if (!answer->advertisement) {
        QN_FUZZ_CHECK(message[0] == 129 && message[4] == 0x12 && message[5] == 0x34 && answer->address == source
                      && answer->mac.empty());
        return 0;
    }
    QN_FUZZ_CHECK(message[0] == 136 && hopLimit == 255 && message.size() >= 24);
    QN_FUZZ_CHECK(std::equal(answer->address.bytes.begin(), answer->address.bytes.end(), message.begin() + 8));
    QN_FUZZ_CHECK(answer->address.bytes[0] != 0xff && answer->mac.size() == linkLength && linkLength > 0);
    const auto mac = answer->mac.bytes();
    QN_FUZZ_CHECK(std::search(message.begin() + 24, message.end(), mac.begin(), mac.end()) != message.end());
    std::vector<std::uint8_t> again = quistral::neighbourSolicitation(answer->address, answer->mac);
    again[0] = 136;
    again[24] = 2;
    const std::optional<quistral::Icmpv6Answer> read = quistral::readIcmpv6Answer(again, source, 255, 0x1234, linkLength);
    QN_FUZZ_CHECK(read && read->advertisement && read->address == answer->address && read->mac == answer->mac);
    return 0;
}
