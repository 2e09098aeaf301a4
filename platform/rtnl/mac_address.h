// The core's records carry the portable link-layer address type under the core's own names.
#pragma once

#include "platform/mac/mac_address.h"

namespace platform::rtnl {

using platform::kMaxLinkAddressLength;
using platform::MacAddress;
using platform::MacText;

}  // namespace platform::rtnl
