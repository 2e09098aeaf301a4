// quistral-cli --scan: the plan, the sweep, then names and vendors of the hosts that answered.
#pragma once

#include "cli/common/output_buffer.h"
#include "cli/common/renderer.h"
#include "cli/common/vendor_registry.h"
#include "cli/quistral/arp_scan.h"
#include "platform/packet/raw_sockets.h"
#include "platform/rtnl/route_socket.h"

#include <chrono>
#include <optional>
#include <string>

namespace quistral {

struct ScanSettings {
    std::string target;  // a CIDR range or an interface
    bool targetFile = false;  // target names a file of ranges, one a line ("-": standard input)
    int family = 0;
    bool force = false;
    bool names = true;
    cli::Format format = cli::Format::Text;
    std::optional<std::chrono::milliseconds> deadline;  // -t: when the scan ends at the latest
    bool stream = false;  // each host as it answers, rather than all in address order at the end
    std::string interface;  // -I: the link to ask on; empty: the range's own
    ArpScanSettings arp;    // the raw way's pace, tries and overall deadline
    bool verbose = false;   // say which way runs
};

// IPv4 is asked by raw ARP (runArpScan) where raw holds a packet socket (CAP_NET_RAW was held),
// else by the kernel's sweep (runScan), which also finds an interface's IPv6 neighbours. Returns the
// exit status: 0 when a host answered, 1 when none did or the interface named does not exist, 2 for
// another refused target, a failure, or a part of the scan that could not be done (each reported on
// standard error; the hosts found are printed all the same), 128 + the signal when SIGINT or
// SIGTERM ended it (after the hosts found so far). vendors may be null.
[[nodiscard]] int runScanMode(platform::rtnl::RouteSocket& socket, const ScanSettings& settings,
                              platform::packet::RawSockets& raw, cli::VendorRegistry* vendors,
                              cli::OutputBuffer& out);

}  // namespace quistral
