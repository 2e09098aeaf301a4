// --scan: a paced sweep of a plan's IPv4 addresses (and the IPv6 neighbours of its link) that leaves
// the resolving to the kernel and reads the answers from its neighbour notifications.
#pragma once

#include "cli/quistral/host_answer.h"
#include "cli/quistral/scan_plan.h"
#include "platform/packet/raw_sockets.h"
#include "platform/rtnl/route_socket.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quistral {

class ScanProgress;

// One datagram a millisecond: about what arp-scan sends by default.
inline constexpr std::chrono::microseconds kScanInterval{1000};
// The sweep never takes the kernel's neighbour table, which every namespace shares, above its
// gc_thresh2 less this margin: above it the kernel collects entries, real ones among them, and the
// failed entries a sweep leaves go only at its periodic collection. Within that room every address
// may be waited for at once; the room is read this often. Where it cannot be read, at most
// kScanWindow addresses are waited for at a time.
inline constexpr std::size_t kScanWindow = 256;
inline constexpr std::uint32_t kTableMargin = 64;
inline constexpr std::chrono::milliseconds kRoomCheck{100};
// How long the replies to the all-nodes echo are taken (at most until the deadline).
inline constexpr std::chrono::milliseconds kEchoWindow{1000};
// How long an address is waited for after its datagram: the kernel gives up after three
// solicitations a second apart (mcast_solicit, retrans_time) and says so; this bounds the wait for
// its word.
inline constexpr std::chrono::milliseconds kAnswerWait{4000};

struct ScanResult {
    std::vector<HostAnswer> hosts;    // every host that holds an address, IPv4 then IPv6, ascending
    std::vector<std::string> notes;   // what could not be done, for standard error (IPv6 not allowed ...)
    bool incomplete = false;          // a part of the scan could not be done (a note says which)
    std::size_t answered = 0;         // hosts found, whether kept in hosts or streamed
    int stoppedBy = 0;                // the signal that ended the scan early (stopSignal), or 0
};

// Called with each host as soon as it is settled; hosts then stays empty.
using HostStream = std::function<void(HostAnswer&&)>;

// The scan ends when every address has answered or failed, or at deadline (from its start) when
// given; early, with the hosts found so far, when a stop signal comes (catchStopSignals). raw: the
// sockets opened while CAP_NET_RAW was held; the scan takes those it uses. progress, when given, is
// kept up to date.
[[nodiscard]] std::optional<platform::rtnl::NetlinkError> runScan(platform::rtnl::RouteSocket& socket,
                                                                  const ScanPlan& plan,
                                                                  std::optional<std::chrono::milliseconds> deadline,
                                                                  platform::packet::RawSockets& raw,
                                                                  const HostStream& stream, ScanProgress* progress,
                                                                  ScanResult& result);

}  // namespace quistral
