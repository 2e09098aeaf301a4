/*
 * Gathers the subnets of each interface and this machine's MACs, then answers from them whether an
 * address falls outside its link and whether a MAC is our own. The constructor fills both through
 * the same add methods that callers can use later.
 */
#include "cli/stations/link_subnets.h"

#include <algorithm>

namespace stations {
namespace {

bool within(const platform::rtnl::IpAddress& address, const platform::rtnl::IpAddress& subnet, std::uint8_t length)
{
    const std::size_t bits = std::min<std::size_t>(length, address.size() * 8);
    for (std::size_t i = 0; i < bits / 8; ++i) {
        if (address.bytes[i] != subnet.bytes[i])
            return false;
    }
    if (const std::size_t rest = bits % 8; rest != 0) {
        const auto mask = static_cast<std::uint8_t>(0xff << (8 - rest));
        if ((address.bytes[bits / 8] & mask) != (subnet.bytes[bits / 8] & mask))
            return false;
    }
    return true;
}

}  // namespace

LinkSubnets::LinkSubnets(const std::vector<platform::rtnl::Link>& links,
                         const std::vector<platform::rtnl::InterfaceAddress>& addresses)
{
    for (const platform::rtnl::Link& link : links) {
        // Makes an empty entry, so that knows() is true of an interface without addresses.
        subnets_[link.index];
        if (link.hasAddress && !link.address.empty() && !link.address.allZero())
            addOwnMac(link.address);
    }
    for (const platform::rtnl::InterfaceAddress& address : addresses)
        addSubnet(address.ifindex, address.address, address.prefixLength);
}

void LinkSubnets::addSubnet(std::uint32_t ifindex, const platform::rtnl::IpAddress& address, std::uint8_t prefixLength)
{
    subnets_[ifindex].push_back({address, prefixLength});
}

void LinkSubnets::addOwnMac(const platform::rtnl::MacAddress& mac)
{
    if (!own(mac))
        own_.push_back(mac);
}

bool LinkSubnets::bogon(std::uint32_t ifindex, const platform::rtnl::IpAddress& address) const
{
    if (address.isLinkLocal())
        return false;
    const auto found = subnets_.find(ifindex);
    if (found == subnets_.end())
        return false;
    bool family = false;
    for (const Subnet& subnet : found->second) {
        // A link-local subnet does not count as the family: were fe80::/64 the only one, a global
        // IPv6 address would be a bogon.
        if (subnet.address.family != address.family || subnet.address.isLinkLocal())
            continue;
        family = true;
        if (within(address, subnet.address, subnet.prefixLength))
            return false;
    }
    return family;
}

bool LinkSubnets::own(const platform::rtnl::MacAddress& mac) const
{
    return std::find(own_.begin(), own_.end(), mac) != own_.end();
}

}  // namespace stations
