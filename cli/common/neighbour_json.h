// The members iproute2's `ip -j neigh` gives an entry, shared by the table and by host answers.
#pragma once

#include "cli/common/json_stream.h"
#include "cli/common/vendor_registry.h"
#include "platform/rtnl/ip_address.h"
#include "platform/rtnl/mac_address.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace cli {

// "inet" or "inet6".
[[nodiscard]] const char* familyName(const platform::rtnl::IpAddress& address);

// neighbourStateNames(state), kept per state value: a table lists the same few over and over.
[[nodiscard]] const std::vector<std::string_view>& stateNames(std::uint16_t state);

// "state": the array of the entry's state names ("NONE" alone for an entry without bits).
void writeStateMember(JsonWriter& writer, std::uint16_t state);

// "lladdr", "local_admin" and, when known, "vendor" of a link-layer address.
void writeLinkAddressMembers(JsonWriter& writer, const platform::rtnl::MacAddress& address,
                             const VendorAnswer& vendor, const char* addressKey = "lladdr");

}  // namespace cli
