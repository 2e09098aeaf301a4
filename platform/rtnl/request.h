// Requests to the kernel as values, and their encoding into one netlink message.
#pragma once

#include "platform/rtnl/ip_address.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace platform::rtnl {

enum class RequestKind {
    NeighbourDump,  // RTM_GETNEIGH, NLM_F_DUMP, ndmsg of `family`
    LinkDump,       // RTM_GETLINK, NLM_F_DUMP, without statistics (RTEXT_FILTER_SKIP_STATS)
    AddressDump,    // RTM_GETADDR, NLM_F_DUMP, ifaddrmsg of `family`
    NeighbourGet,   // RTM_GETNEIGH for `address` on `ifindex` (the kernel needs both)
    RouteGet,       // RTM_GETROUTE for `address`
    RouteDump,      // RTM_GETROUTE, NLM_F_DUMP, rtmsg of `family`: every table
    NeighbourTableDump,  // RTM_GETNEIGHTBL, NLM_F_DUMP, ndtmsg of `family`
    RuleDump,       // RTM_GETRULE, NLM_F_DUMP, fib_rule_hdr of `family`: the policy rules
};

// AF_UNSPEC (both), AF_INET or AF_INET6 for the family-shaped dumps.
struct Request {
    RequestKind kind = RequestKind::LinkDump;
    std::uint8_t family = 0;
    IpAddress address;           // gets only
    std::uint32_t ifindex = 0;   // NeighbourGet only

    [[nodiscard]] static Request neighbours(std::uint8_t family);
    [[nodiscard]] static Request links();
    [[nodiscard]] static Request addresses(std::uint8_t family);
    [[nodiscard]] static Request neighbour(const IpAddress& address, std::uint32_t ifindex);
    [[nodiscard]] static Request route(const IpAddress& address);
    [[nodiscard]] static Request routes(std::uint8_t family);
    [[nodiscard]] static Request neighbourTables(std::uint8_t family);
    [[nodiscard]] static Request rules(std::uint8_t family);

    [[nodiscard]] bool isDump() const;
    // The message type of the records the reply carries (RTM_NEWNEIGH, RTM_NEWLINK, ...).
    [[nodiscard]] std::uint16_t replyType() const;
};

// Room for any encoded request.
inline constexpr std::size_t kMaxRequestSize = 128;

// Writes the request with the given sequence number into buffer (at least kMaxRequestSize
// bytes, aligned for nlmsghdr) and returns its length; nullopt when the request is not one the
// kernel can take (a get without an address, a neighbour get without an interface).
[[nodiscard]] std::optional<std::size_t> encodeRequest(const Request& request, std::uint32_t sequence,
                                                       std::span<std::uint8_t> buffer);

}  // namespace platform::rtnl
