// GetIpNetTable's logic over a substitutable source of rows.
#pragma once

#include "platform/iphlpapi/iphlpapi.h"
#include "platform/iphlpapi/kept_rows.h"
#include "platform/iphlpapi/route_source.h"

#include <cstdint>

namespace platform::iphlpapi {

// Bytes a table of rows rows needs.
[[nodiscard]] std::uint64_t ipNetTableSize(std::uint64_t rows);

// A call first takes the rows that kept holds for its thread: when they fit in *size, they are
// the answer and the source is not read. Otherwise it reads the source once. Rows are written
// into the table as they come while they fit in *size, so a call that ends with
// ERROR_INSUFFICIENT_BUFFER may have changed bytes within *size, never beyond it; such a call
// leaves what it read in kept. dwNumEntries is set on success only.
[[nodiscard]] DWORD getIpNetTable(RouteSource& source, KeptRows& kept, PMIB_IPNETTABLE table, PULONG size,
                                  BOOL order);

}  // namespace platform::iphlpapi
