// readSighting on crafted frames: what each ARP and neighbour discovery message says of its
// sender, and the probes, forwarded, malformed and foreign frames that say nothing.
#include "cli/quistral/wire_sighting.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

const Bytes kSource = {0x00, 0x1a, 0x2b, 0x00, 0x00, 0x01};
const Bytes kOption = {0x00, 0x1a, 0x2b, 0x00, 0x00, 0x02};

Bytes ethernet(std::uint16_t type)
{
    Bytes frame(6, 0xff);
    frame.insert(frame.end(), kSource.begin(), kSource.end());
    frame.push_back(static_cast<std::uint8_t>(type >> 8));
    frame.push_back(static_cast<std::uint8_t>(type));
    return frame;
}

// From 10.0.0.senderLast; from 0.0.0.0, as a probe, for 0.
Bytes arp(std::uint8_t senderLast)
{
    Bytes frame = ethernet(0x0806);
    const Bytes header = {0, 1, 8, 0, 6, 4, 0, 1};
    frame.insert(frame.end(), header.begin(), header.end());
    frame.insert(frame.end(), kSource.begin(), kSource.end());
    const Bytes rest = {static_cast<std::uint8_t>(senderLast != 0 ? 10 : 0), 0, 0, senderLast, 0, 0, 0, 0, 0, 0, 10, 0, 0, 9};
    frame.insert(frame.end(), rest.begin(), rest.end());
    return frame;
}

Bytes address6(std::uint8_t last)
{
    Bytes a(16, 0);
    if (last != 0) {
        a[0] = 0xfd;
        a[15] = last;
    }
    return a;
}

// An ICMPv6 message of type with its fixed part (flags, then a target for NS and NA), an option of
// optionType (0: none) and optionLength units, from source (last byte; 0: ::).
Bytes nd(std::uint8_t type, std::uint8_t source, std::uint8_t flags, std::uint8_t optionType, std::uint8_t optionLength = 1,
         std::uint8_t hopLimit = 255)
{
    Bytes icmp = {type, 0, 0, 0, flags, 0, 0, 0};
    if (type == 134)
        icmp.resize(16, 0);
    if (type == 135 || type == 136) {
        const Bytes target = address6(0x77);
        icmp.insert(icmp.end(), target.begin(), target.end());
    }
    if (optionType != 0) {
        icmp.push_back(optionType);
        icmp.push_back(optionLength);
        icmp.insert(icmp.end(), kOption.begin(), kOption.end());
    }
    Bytes frame = ethernet(0x86dd);
    const Bytes ip = {0x60, 0, 0, 0, 0, static_cast<std::uint8_t>(icmp.size()), 58, hopLimit};
    frame.insert(frame.end(), ip.begin(), ip.end());
    const Bytes from = address6(source);
    frame.insert(frame.end(), from.begin(), from.end());
    const Bytes to = address6(1);
    frame.insert(frame.end(), to.begin(), to.end());
    frame.insert(frame.end(), icmp.begin(), icmp.end());
    return frame;
}

struct Case {
    const char* name;
    Bytes frame;
    std::optional<std::string> address;  // nullopt: no sighting
    std::string mac;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class WireSightingTest : public testing::TestWithParam<Case> {};

TEST_P(WireSightingTest, SaysWhoSentOrNothing)
{
    const Case& c = GetParam();
    const std::optional<quistral::WireSighting> seen = quistral::readSighting(c.frame);
    ASSERT_EQ(seen.has_value(), c.address.has_value());
    if (!seen)
        return;
    EXPECT_EQ(seen->address.text(), *c.address);
    EXPECT_EQ(seen->mac.colonText(), c.mac);
}

Bytes shortArp()
{
    Bytes frame = arp(5);
    frame.pop_back();
    return frame;
}

Bytes truncatedOption()
{
    Bytes frame = nd(136, 0x77, 0x20, 2, 2);  // claims 16 bytes, holds 8
    return frame;
}

INSTANTIATE_TEST_SUITE_P(
    Crafted, WireSightingTest,
    testing::Values(
        Case{"arp_sender", arp(5), "10.0.0.5", "00:1a:2b:00:00:01"},
        Case{"arp_probe_from_zero", arp(0), std::nullopt, ""},
        Case{"arp_cut_short", shortArp(), std::nullopt, ""},
        Case{"advertisement_with_target_option", nd(136, 0x77, 0x20, 2), "fd00::77", "00:1a:2b:00:00:02"},
        Case{"overriding_advertisement_without_option", nd(136, 0x77, 0x20, 0), "fd00::77", "00:1a:2b:00:00:01"},
        Case{"advertisement_without_option_or_override", nd(136, 0x77, 0, 0), std::nullopt, ""},
        Case{"solicitation_with_source_option", nd(135, 0x05, 0, 1), "fd00::5", "00:1a:2b:00:00:02"},
        Case{"duplicate_address_probe_from_unspecified", nd(135, 0, 0, 0), std::nullopt, ""},
        Case{"router_solicitation", nd(133, 0x06, 0, 1), "fd00::6", "00:1a:2b:00:00:02"},
        Case{"router_advertisement", nd(134, 0x08, 0, 1), "fd00::8", "00:1a:2b:00:00:02"},
        Case{"solicitation_with_only_a_target_option", nd(135, 0x05, 0, 2), std::nullopt, ""},
        Case{"forwarded_hop_limit_254", nd(136, 0x77, 0x20, 2, 1, 254), std::nullopt, ""},
        Case{"option_of_length_zero", nd(136, 0x77, 0x20, 2, 0), std::nullopt, ""},
        Case{"option_past_the_end", truncatedOption(), std::nullopt, ""},
        Case{"redirect", nd(137, 0x05, 0, 1), std::nullopt, ""},
        Case{"ipv4_frame", ethernet(0x0800), std::nullopt, ""},
        Case{"shorter_than_a_header", Bytes(10, 0), std::nullopt, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
