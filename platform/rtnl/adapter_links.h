// Which links are adapters: what both the adapter list and nembrin-cli count as a network card.
#pragma once

#include "platform/rtnl/records.h"

namespace platform::rtnl {

// Adapters are the links with a link-layer address of their own: not the loopback, not IP
// tunnels, not links whose address is missing or empty. Down links count.
[[nodiscard]] bool isAdapter(const Link& link);

}  // namespace platform::rtnl
