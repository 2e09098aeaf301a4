// What quistral-cli found for one address of one HOST, apart from how it is shown.
#pragma once

#include "cli/common/vendor_registry.h"
#include "platform/rtnl/ip_address.h"
#include "platform/rtnl/mac_address.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quistral {

enum class Outcome {
    Found,        // a neighbour entry with a link-layer address
    Local,        // one of this machine's own addresses
    BadInput,     // the HOST text cannot be a host (error says why)
    NotResolved,  // the resolver has no address for it
    NoRoute,      // the kernel has no route to it
    NotDirect,    // it is reached through a gateway, so the table holds the gateway's MAC
    NoEntry,      // the table has no entry for it
    NoAddress,    // the entry holds no link-layer address (incomplete, failed)
    NoAnswer,     // a probe got no answer in time
    MacNotHeld,   // a MAC given as HOST that no neighbour entry holds (its vendor is still told)
    Prefix,       // an OUI given as HOST: only its vendor is told
    SystemFailure,  // the system failed to answer for it (netlink refused); error says how
};

struct HostAnswer {
    std::string query;                 // the HOST as given
    Outcome outcome = Outcome::NotResolved;
    std::string error;                 // for every outcome but Found and Local
    std::optional<std::string> name;   // the reverse name of the address
    platform::rtnl::IpAddress address;  // unset when the HOST did not resolve
    std::uint32_t ifindex = 0;
    std::string dev;
    platform::rtnl::IpAddress gateway;  // NotDirect only
    bool hasState = false;
    std::uint16_t state = 0;           // NUD_* bits of the entry
    bool router = false;
    platform::rtnl::MacAddress mac;    // empty when there is none (loopback, no entry)
    cli::VendorAnswer vendor{cli::VendorStatus::NotApplicable, {}};
    // A raw scan's word on a reply: text shows mark after the vendor ("(DUP: 2)"), the data formats
    // hold warning.
    std::string mark;
    std::string warning;

    [[nodiscard]] bool hasMac() const { return outcome == Outcome::Found || outcome == Outcome::Local; }
    // Whether this answer counts as one: a MAC for an address, or a vendor for an OUI.
    [[nodiscard]] bool answered() const
    {
        return hasMac() || (outcome == Outcome::Prefix && vendor.status == cli::VendorStatus::Found);
    }
};

}  // namespace quistral
