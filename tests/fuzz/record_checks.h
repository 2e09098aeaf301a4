// What every record a parser returns must satisfy, whatever bytes it came from.
#pragma once

#include "platform/rtnl/netlink_message.h"
#include "platform/rtnl/records.h"

#include <cstdint>
#include <string_view>

namespace qn_fuzz {

void checkNeighbour(const platform::rtnl::Neighbour& neighbour);
void checkLink(const platform::rtnl::Link& link);
void checkAddress(const platform::rtnl::InterfaceAddress& address);
void checkRoute(const platform::rtnl::Route& route);

// Runs the parser for recordType (RTM_NEWNEIGH, RTM_NEWLINK, RTM_NEWADDR or RTM_NEWROUTE) on message
// and checks what it returns; true when it returned a record. *malformed as the parser leaves it.
bool parseAndCheck(std::uint16_t recordType, platform::rtnl::Bytes message, std::string_view* malformed);

}  // namespace qn_fuzz
