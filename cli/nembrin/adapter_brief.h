// nembrin-cli -b: one line per adapter, as `ip -br link` prints it.
#pragma once

#include "cli/common/output_buffer.h"
#include "cli/nembrin/adapters.h"

#include <vector>

namespace nembrin {

// "name@parent  STATE  address <FLAGS> " as iproute2 pads it, then the vendor when there is one.
// links are every link, for the names of the parents.
void writeAdaptersBrief(const std::vector<Adapter>& adapters, const std::vector<platform::rtnl::Link>& links,
                        cli::OutputBuffer& out);

// The link flags as `ip link` lists them between angle brackets ("BROADCAST,MULTICAST,UP,LOWER_UP").
[[nodiscard]] std::string linkFlagsText(std::uint32_t flags);

}  // namespace nembrin
