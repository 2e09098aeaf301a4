// The one packet the project sends: an empty UDP datagram to a host's discard port, so that the
// kernel resolves the neighbour for us without privileges.
#pragma once

#include "cli/common/host_resolver.h"

#include <optional>
#include <string>

namespace quistral {

// nullopt when the datagram was handed to the kernel; otherwise why not, in words.
[[nodiscard]] std::optional<std::string> sendDiscardDatagram(const cli::HostAddress& address);

}  // namespace quistral
