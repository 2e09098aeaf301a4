// Fuzzes the ARP frame reader with one frame's bytes: it takes exactly the Ethernet IPv4 ARP
// headers, ignores what follows the packet, and reads back the request built from what it read.
#include "platform/packet/arp_frame.h"
#include "tests/fuzz/fuzz_check.h"

#include <cstring>
#include <span>

using namespace platform::packet;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> frame(data, size);
    const std::optional<ArpFrame> arp = parseArp(frame);
    static constexpr std::uint8_t kHeaders[] = {0x08, 0x06, 0x00, 0x01, 0x08, 0x00, 0x06, 0x04};
    const bool wellFormed = size >= kArpFrameSize && std::memcmp(data + 12, kHeaders, sizeof kHeaders) == 0;
    QN_FUZZ_CHECK(arp.has_value() == wellFormed);
    if (!arp)
        return 0;
    const std::optional<ArpFrame> unpadded = parseArp(frame.first(kArpFrameSize));
    QN_FUZZ_CHECK(unpadded && unpadded->op == arp->op && unpadded->senderMac == arp->senderMac
                  && unpadded->targetIp == arp->targetIp && unpadded->source == arp->source);
    const auto request = arpRequest(arp->senderMac, arp->senderIp, arp->targetIp);
    const std::optional<ArpFrame> again = parseArp(request);
    QN_FUZZ_CHECK(again && again->op == kArpRequest && again->source == arp->senderMac
                  && again->senderMac == arp->senderMac && again->senderIp == arp->senderIp
                  && again->targetIp == arp->targetIp && again->targetMac == EthernetAddress{});
    return 0;
}
