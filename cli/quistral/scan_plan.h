// What --scan sweeps: a CIDR range or an interface's own IPv4 subnets, checked to lie wholly on one
// link and to be of a size that is meant, before anything is sent. Ranges stay spans: no address
// is listed until it is sent to.
#pragma once

#include "platform/rtnl/route_socket.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quistral {

inline constexpr std::uint64_t kLargestUnforcedCount = 65536;  // a /16

struct AddressSpan {
    std::uint32_t first = 0;  // host order, both ends included
    std::uint32_t last = 0;
};

struct ScanPlan {
    std::vector<AddressSpan> v4;     // the IPv4 addresses to ask for: ascending, disjoint
    std::string label;               // the range or interface as given, for messages
    std::uint32_t v4Ifindex = 0;     // the link of the IPv4 addresses, where they are asked for
    // Set before planScan (-I): the link to ask on, whether or not the range lies on it.
    std::uint32_t chosenIfindex = 0;
    bool offLink = false;            // the range does not lie wholly on chosenIfindex (asked there all the same)
    std::uint32_t v6Ifindex = 0;     // an interface scan: the link whose IPv6 neighbours are asked too
    std::string v6Dev;
    std::vector<platform::rtnl::IpAddress> own;  // this machine's addresses, never asked for nor reported
    bool noSuchInterface = false;    // refused: the target names an interface this machine lacks

    // How many addresses the spans hold, this machine's own among them.
    [[nodiscard]] std::uint64_t v4Count() const;
    // Whether address (host order) is one to ask for: in a span and not ours.
    [[nodiscard]] bool asks(std::uint32_t address) const;
    [[nodiscard]] bool isOwn(const platform::rtnl::IpAddress& address) const;
};

// One target of a list (-f): its text, and where it was read ("hosts.txt:3") for messages.
struct PlanTarget {
    std::string text;
    std::string where;
};

// Fills plan for target ("10.0.0.0/24", "10.0.0.7", or an interface name). A refusal comes back as
// the message to show: not a range or interface, not wholly on one directly connected link, more
// than kLargestUnforcedCount addresses in all without force. A failure of netlink itself comes
// back as error.
[[nodiscard]] std::optional<std::string> planScan(platform::rtnl::RouteSocket& socket, const std::string& target,
                                                  int family, bool force, ScanPlan& plan,
                                                  std::optional<platform::rtnl::NetlinkError>& error);

// Fills plan for a list of IPv4 addresses and ranges read from label (a file), each checked as
// planScan checks a range, all of them on one link, the size rule applied to their total.
[[nodiscard]] std::optional<std::string> planScanList(platform::rtnl::RouteSocket& socket,
                                                      const std::vector<PlanTarget>& targets, const std::string& label,
                                                      int family, bool force, ScanPlan& plan,
                                                      std::optional<platform::rtnl::NetlinkError>& error);

}  // namespace quistral
