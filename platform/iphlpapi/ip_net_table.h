// GetIpNetTable's logic over a substitutable source of rows.
#pragma once

#include "platform/iphlpapi/iphlpapi.h"
#include "platform/iphlpapi/route_source.h"


namespace platform::iphlpapi {

// Bytes a table of rows rows needs.
[[nodiscard]] std::uint64_t ipNetTableSize(std::uint64_t rows);

[[nodiscard]] DWORD getIpNetTable(RouteSource& source, PMIB_IPNETTABLE table, PULONG size, BOOL order);

}  // namespace platform::iphlpapi
