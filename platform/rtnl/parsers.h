// Pure parsers: one message's bytes in, one record out. Every length is checked before it is read.
#pragma once

#include "platform/rtnl/netlink_message.h"
#include "platform/rtnl/records.h"

#include <optional>
#include <string_view>

namespace platform::rtnl {

// Each returns nullopt for a message of another type or family it does not carry (an
// RTM_NEWNEIGH of AF_BRIDGE, say), leaving *malformed alone; and nullopt with *malformed (if
// given) set to a reason when the message is of its type but malformed.

// RTM_NEWNEIGH of AF_INET or AF_INET6. NDA_DST must be exactly 4 or 16 bytes.
[[nodiscard]] std::optional<Neighbour> parseNeighbour(Bytes message, std::string_view* malformed = nullptr);
// RTM_DELNEIGH, the notification of a removed entry, read as parseNeighbour reads RTM_NEWNEIGH.
[[nodiscard]] std::optional<Neighbour> parseNeighbourRemoval(Bytes message, std::string_view* malformed = nullptr);
// RTM_NEWLINK. A name is required.
[[nodiscard]] std::optional<Link> parseLink(Bytes message, std::string_view* malformed = nullptr);
// RTM_DELLINK, the notification of a removed link, read as parseLink reads RTM_NEWLINK.
[[nodiscard]] std::optional<Link> parseLinkRemoval(Bytes message, std::string_view* malformed = nullptr);
// RTM_NEWADDR of AF_INET or AF_INET6.
[[nodiscard]] std::optional<InterfaceAddress> parseAddress(Bytes message, std::string_view* malformed = nullptr);
// RTM_NEWNEIGHTBL with the table's own thresholds and configuration (not one interface's parameters).
[[nodiscard]] std::optional<NeighbourTable> parseNeighbourTable(Bytes message, std::string_view* malformed = nullptr);
// RTM_NEWRULE of AF_INET or AF_INET6.
[[nodiscard]] std::optional<Rule> parseRule(Bytes message, std::string_view* malformed = nullptr);
// RTM_NEWROUTE of AF_INET or AF_INET6.
[[nodiscard]] std::optional<Route> parseRoute(Bytes message, std::string_view* malformed = nullptr);

}  // namespace platform::rtnl
