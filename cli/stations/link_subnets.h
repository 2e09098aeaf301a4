// The subnets of each interface and the MACs of this machine's own: what an address must lie in to
// be a station of its link, and whose frames are ours.
#pragma once

#include "platform/rtnl/records.h"

#include <cstdint>
#include <map>
#include <vector>

namespace stations {

class LinkSubnets {
public:
    LinkSubnets() = default;
    // From the kernel's links and interface addresses.
    LinkSubnets(const std::vector<platform::rtnl::Link>& links,
                const std::vector<platform::rtnl::InterfaceAddress>& addresses);

    void addSubnet(std::uint32_t ifindex, const platform::rtnl::IpAddress& address, std::uint8_t prefixLength);
    void addOwnMac(const platform::rtnl::MacAddress& mac);

    [[nodiscard]] bool knows(std::uint32_t ifindex) const { return subnets_.count(ifindex) != 0; }
    // Outside every subnet of the interface's of its family. Link-local addresses (169.254.0.0/16,
    // fe80::/10) belong on every link; an interface with no address of the family (a bridge's port,
    // whose addresses its bridge holds) has no subnet to judge by, so nothing on it is a bogon.
    [[nodiscard]] bool bogon(std::uint32_t ifindex, const platform::rtnl::IpAddress& address) const;
    [[nodiscard]] bool own(const platform::rtnl::MacAddress& mac) const;

private:
    struct Subnet {
        platform::rtnl::IpAddress address;
        std::uint8_t prefixLength = 0;
    };
    std::map<std::uint32_t, std::vector<Subnet>> subnets_;
    std::vector<platform::rtnl::MacAddress> own_;
};

}  // namespace stations
