// --scan with CAP_NET_RAW: ARP requests of our own from a packet socket, as arp-scan sends them,
// paced by rate, each address asked a number of times until it answers, and every reply read
// from the link itself, so that the kernel's neighbour table is never touched.
#pragma once

#include "cli/quistral/scan_plan.h"
#include "cli/quistral/scan_progress.h"
#include "cli/quistral/subnet_scan.h"
#include "platform/packet/arp_frame.h"
#include "platform/packet/packet_socket.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace quistral {

// arp-scan's own default pace (256 kbit/s, counted as 64-byte frames): a /24 asked in half a
// second, a broadcast load no switch or host minds.
inline constexpr std::uint32_t kDefaultRate = 500;
inline constexpr unsigned kDefaultTries = 2;
inline constexpr std::chrono::milliseconds kDefaultTryTimeout{500};

struct ArpScanSettings {
    std::uint32_t rate = kDefaultRate;  // requests a second
    unsigned tries = kDefaultTries;     // requests to an address that does not answer, in all
    std::chrono::milliseconds tryTimeout = kDefaultTryTimeout;  // how long each request is waited for
    std::optional<std::chrono::milliseconds> deadline;          // -t: when the whole scan ends
};

// The link the requests go out on, and what they say of us.
struct ArpLink {
    int ifindex = 0;
    std::string dev;
    platform::packet::EthernetAddress mac{};
    std::uint32_t source = 0;  // host order; 0 when the link has no IPv4 address (an RFC 5227 probe)
};

struct ArpScanCounts {
    std::uint64_t scanned = 0;   // addresses asked at least once
    std::uint64_t requests = 0;  // requests sent, tries included
    std::chrono::steady_clock::duration elapsed{};
};

// Asks for every address of plan.v4 on link through socket (bound and filtered here). Each reply
// to us is a host row; a second reply from one address is marked as arp-scan marks it, (DUP: 2),
// and so are a reply for an address outside the range and one that carries our own MAC. result
// gets the hosts in address order unless stream takes each as it comes; progress, unless null, is
// kept up to date.
[[nodiscard]] std::optional<platform::packet::PacketError> runArpScan(platform::packet::PacketSocket& socket,
                                                                      const ArpLink& link, const ScanPlan& plan,
                                                                      const ArpScanSettings& settings,
                                                                      const HostStream& stream, ScanProgress* progress,
                                                                      ScanResult& result,
                                                                      ArpScanCounts& counts);

}  // namespace quistral
