// GetAdaptersInfo's logic over a substitutable source of links; the module's edge for links.
#pragma once

#include "platform/iphlpapi/iphlpapi.h"
#include "platform/iphlpapi/route_source.h"
#include "platform/rtnl/records.h"

namespace platform::iphlpapi {

// MIB_IF_TYPE_ETHERNET, IF_TYPE_IEEE80211 or MIB_IF_TYPE_OTHER.
[[nodiscard]] UINT adapterType(const rtnl::Link& link);

// The record for one adapter, Next left null, with the first MAX_ADAPTER_ADDRESS_LENGTH bytes
// of its address. Description reads "<label> adapter <name>", the label being "Wireless" for
// wireless links, else the link kind ("veth", "bridge") when the link has one, else "Ethernet"
// for Ethernet links and "Network" for the rest.
[[nodiscard]] IP_ADAPTER_INFO adapterRecord(const rtnl::Link& link);

// The adapters in index order, chained from the buffer's start as far as whole records fit;
// only the links handed out are looked up for being wireless. A null buffer holds no record:
// with adapters, ERROR_BUFFER_OVERFLOW and *size set to what they need. A null size:
// ERROR_INVALID_PARAMETER.
[[nodiscard]] DWORD getAdaptersInfo(RouteSource& source, PIP_ADAPTER_INFO buffer, PULONG size);

}  // namespace platform::iphlpapi
