// A MAC address or an OUI typed as HOST, in the forms people copy from other tools.
#pragma once

#include "platform/rtnl/mac_address.h"

#include <optional>
#include <string_view>

namespace cli {

struct MacInput {
    platform::rtnl::MacAddress address;  // six bytes, or three for an OUI
    [[nodiscard]] bool isPrefix() const { return address.size() == 3; }
};

// The first address of an OUI (the rest zero), whose vendor is the OUI's; address itself otherwise.
[[nodiscard]] platform::rtnl::MacAddress vendorKey(const platform::rtnl::MacAddress& address);

// "02:1a:0b:ff:00:7e", "02-1a-0b-ff-00-7e" (one or two hex digits a group, one separator
// throughout), "021a.0bff.007e" (Cisco), "021a0bff007e" (bare), any case; an OUI as three
// colon or dash groups ("b8:27:eb"). nullopt for anything else, host names included.
[[nodiscard]] std::optional<MacInput> parseMacInput(std::string_view text);

}  // namespace cli
