// GetIpNetTable's logic over a substitutable source of rows.
#pragma once

#include "platform/iphlpapi/iphlpapi.h"
#include "platform/iphlpapi/route_source.h"

#include <cstdint>

namespace platform::iphlpapi {

// Bytes a table of rows rows needs.
[[nodiscard]] std::uint64_t ipNetTableSize(std::uint64_t rows);

// One pass over the source. Rows are written into the table as they come while they fit in
// *size, so a call that ends with ERROR_INSUFFICIENT_BUFFER may have changed bytes within *size,
// never beyond it; dwNumEntries is set on success only.
[[nodiscard]] DWORD getIpNetTable(RouteSource& source, PMIB_IPNETTABLE table, PULONG size, BOOL order);

}  // namespace platform::iphlpapi
