// GetIpNetTable's logic over a substitutable source of rows.
#pragma once

#include "platform/iphlpapi/iphlpapi.h"
#include "platform/iphlpapi/route_source.h"

#include <string_view>

namespace platform::iphlpapi {

// Bytes a table of rows rows needs.
[[nodiscard]] std::uint64_t ipNetTableSize(std::uint64_t rows);

[[nodiscard]] DWORD getIpNetTable(RouteSource& source, PMIB_IPNETTABLE table, PULONG size, BOOL order);

// What went wrong in the calling thread's last failed call of getIpNetTable or
// getAdaptersInfo that reached the source, in words; empty when it had no such failure.
[[nodiscard]] std::string_view lastFailure();
void noteFailure(const NetlinkError& error);
void clearFailure();

}  // namespace platform::iphlpapi
