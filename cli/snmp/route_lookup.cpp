// Route table indexes: inetCidrRouteTable's destType.destLength.dest.prefixLength.policy.
// nextHopType.nextHopLength.nextHop, ipCidrRouteTable's dest.mask.tos.nextHop.
#include "cli/snmp/route_lookup.h"

#include "cli/snmp/oids.h"

#include <sys/socket.h>

#include <array>

namespace cli::snmp {
namespace {

// Builds the OIDs under which a router's route to one address can lie, and reads the interface out
// of what the walks of them gave. routeProbes lists the candidates from the full prefix length
// down to 0, and routeInterface expects the walks in the same order, since position alone ties a
// probe to its result. The interface found then goes with the address into physicalIndex and
// mediaIndex, which name one row of a neighbour table.
constexpr std::uint32_t kMaxIfIndex = 0x7fffffff;

// The address with every bit past length cleared.
std::array<std::uint8_t, 16> prefix(const platform::rtnl::IpAddress& address, unsigned length)
{
    std::array<std::uint8_t, 16> bytes = address.bytes;
    // With length 20, bits 20 to 31 of an IPv4 address are cleared, so a third octet of 37 becomes
    // 32.
    for (unsigned bit = length; bit < address.size() * 8; ++bit)
        bytes[bit / 8] &= static_cast<std::uint8_t>(~(0x80u >> bit % 8));
    return bytes;
}

}  // namespace

std::vector<RouteProbe> routeProbes(const platform::rtnl::IpAddress& address)
{
    std::vector<RouteProbe> probes;
    const std::size_t size = address.size();
    if (size == 0)
        return probes;
    const bool v4 = address.family == AF_INET;
    // Starts one past the full length and decrements in the test, so the body sees 32 down to 0
    // for IPv4 and the unsigned counter ends the loop at 0.
    for (unsigned length = static_cast<unsigned>(size * 8) + 1; length-- > 0;) {
        const std::array<std::uint8_t, 16> bytes = prefix(address, length);
        RouteProbe inet{{oid::kInetCidrRouteIfIndex.begin(), oid::kInetCidrRouteIfIndex.end()}, length};
        inet.oid.push_back(v4 ? 1 : 2);
        inet.oid.push_back(static_cast<std::uint32_t>(size));
        inet.oid.insert(inet.oid.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
        inet.oid.push_back(length);
        probes.push_back(std::move(inet));
        if (!v4)
            continue;
        RouteProbe cidr{{oid::kIpCidrRouteIfIndex.begin(), oid::kIpCidrRouteIfIndex.end()}, length};
        cidr.oid.insert(cidr.oid.end(), bytes.begin(), bytes.begin() + 4);
        for (unsigned octet = 0; octet < 4; ++octet) {
            // The mask octet by octet: length 20 gives 8, 8, 4 and 0 bits, so 255, 255, 240 and 0.
            const unsigned bits = length > octet * 8 ? std::min(8u, length - octet * 8) : 0;
            cidr.oid.push_back(0xffu & ~(0xffu >> bits));
        }
        probes.push_back(std::move(cidr));
    }
    return probes;
}

std::optional<std::uint32_t> routeInterface(std::span<const RouteProbe> probes, std::span<const Column* const> walked)
{
    std::optional<std::uint32_t> found;
    unsigned longest = 0;
    for (std::size_t p = 0; p < probes.size() && p < walked.size(); ++p) {
        // A null walk is one that failed. An equal length is passed over too, so of the two IPv4
        // probes of one length the first that has an interface wins.
        if (walked[p] == nullptr || (found && probes[p].prefixLength <= longest))
            continue;
        for (const Varbind& varbind : *walked[p])
            if (varbind.type == kInteger && varbind.integer >= 1 && varbind.integer <= kMaxIfIndex) {
                found = static_cast<std::uint32_t>(varbind.integer);
                longest = probes[p].prefixLength;
                break;
            }
    }
    return found;
}

std::vector<std::uint32_t> physicalIndex(std::uint32_t ifindex, const platform::rtnl::IpAddress& address)
{
    std::vector<std::uint32_t> index{ifindex, address.family == AF_INET ? 1u : 2u,
                                     static_cast<std::uint32_t>(address.size())};
    index.insert(index.end(), address.view().begin(), address.view().end());
    return index;
}

std::vector<std::uint32_t> mediaIndex(std::uint32_t ifindex, const platform::rtnl::IpAddress& address)
{
    if (address.family != AF_INET)
        return {};
    std::vector<std::uint32_t> index{ifindex};
    index.insert(index.end(), address.view().begin(), address.view().end());
    return index;
}

}  // namespace cli::snmp
