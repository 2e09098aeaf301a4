// A MAC address or an OUI typed as HOST, in the forms people copy from other tools.
#pragma once

#include "platform/rtnl/mac_address.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

struct MacInput {
    platform::rtnl::MacAddress address;  // six bytes, or three for an OUI
    [[nodiscard]] bool isPrefix() const { return address.size() == 3; }
};

// The first address of an OUI (the rest zero), whose vendor is the OUI's; address itself otherwise.
[[nodiscard]] platform::rtnl::MacAddress vendorKey(const platform::rtnl::MacAddress& address);

// "02:1a:0b:ff:00:7e", "02-1a-0b-ff-00-7e", "02 - 1a - 0b - ff - 00 - 7e" (as the dialogs show
// it; one or two hex digits a group, one separator throughout), "021a.0bff.007e" (Cisco),
// "021a0bff007e" (bare), any case; an OUI as three such groups ("b8:27:eb"). nullopt for anything
// else, host names included: a bare word of six hex digits ("facade") is a name, not an OUI.
[[nodiscard]] std::optional<MacInput> parseMacInput(std::string_view text);

// Why text, which no host name or address can be, is not a MAC address or an OUI either: groups of
// hex digits split by colons (and dashes) that make no IPv6 address ("b8:27:eb:1"), or by the
// dialogs' " - ". A lone "-" is a MAC of the dialogs' form pasted without quotes.
// nullopt for text that is a MAC, an OUI, or may be a host name or address.
[[nodiscard]] std::optional<std::string> macInputProblem(std::string_view text);

// The HOST words with a MAC or OUI that was pasted without quotes in the dialogs' form, and so
// came as words of hex digits between "-" words ("02", "-", "1a", ...), joined back into one.
[[nodiscard]] std::vector<std::string> joinSplitMacs(const std::vector<std::string>& words);

}  // namespace cli
