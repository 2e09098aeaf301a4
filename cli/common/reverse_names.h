// Reverse names of many addresses at once: each lookup may wait seconds on a silent name server,
// so they run side by side on a bounded number of threads instead of one after another.
#pragma once

#include "cli/common/host_resolver.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace cli {

inline constexpr std::size_t kMaxNameLookups = 16;

// The name of each address (nullopt: none), in the order given; an address that repeats is looked
// up once. At most maxThreads lookups run at a time.
[[nodiscard]] std::vector<std::optional<std::string>> reverseNames(const std::vector<HostAddress>& addresses,
                                                                   std::size_t maxThreads = kMaxNameLookups);

}  // namespace cli
