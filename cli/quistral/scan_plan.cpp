// The scan's ranges: a CIDR text read strictly, an interface's subnets from its addresses, and one
// route get at each end of a range, so that nothing goes through a gateway.
#include "cli/quistral/scan_plan.h"

#include "cli/common/host_input.h"
#include "cli/quistral/host_lookup.h"

#include <arpa/inet.h>
#include <linux/rtnetlink.h>
#include <net/if.h>

#include <algorithm>
#include <cstring>

namespace quistral {
namespace {

using platform::rtnl::IpAddress;
using platform::rtnl::NetlinkError;
using platform::rtnl::NetlinkFailure;

struct Range {
    std::uint32_t network = 0;  // host order
    unsigned prefix = 32;
};

std::optional<Range> parseCidr(const std::string& text)
{
    const std::size_t slash = text.find('/');
    const std::string address = text.substr(0, slash);
    in_addr parsed{};
    if (inet_pton(AF_INET, address.c_str(), &parsed) != 1)
        return std::nullopt;
    unsigned prefix = 32;
    if (slash != std::string::npos) {
        const std::string digits = text.substr(slash + 1);
        if (digits.empty() || digits.size() > 2 || digits.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        prefix = static_cast<unsigned>(std::stoul(digits));
        if (prefix > 32)
            return std::nullopt;
    }
    const std::uint32_t mask = prefix == 0 ? 0 : ~std::uint32_t{0} << (32 - prefix);
    return Range{ntohl(parsed.s_addr) & mask, prefix};
}

std::string cidrText(const Range& range)
{
    return IpAddress::v4(htonl(range.network)).text() + "/" + std::to_string(range.prefix);
}

// The addresses of a range that a host can hold: without the network and broadcast addresses,
// except in a /31 and a /32, which have none.
void addHosts(const Range& range, std::vector<std::uint32_t>& out)
{
    const std::uint64_t size = std::uint64_t{1} << (32 - range.prefix);
    std::uint64_t first = range.network;
    std::uint64_t last = first + size - 1;
    if (range.prefix < 31) {
        ++first;
        --last;
    }
    for (std::uint64_t a = first; a <= last; ++a)
        out.push_back(static_cast<std::uint32_t>(a));
}

std::optional<std::string> tooLarge(const Range& range, bool force)
{
    if (force || range.prefix >= kLargestUnforcedPrefix)
        return std::nullopt;
    return "has " + std::to_string(std::uint64_t{1} << (32 - range.prefix))
           + " addresses, more than a /16 (65536); give --force to scan it all the same";
}

// Checks that the route to address leaves directly by an interface; sets ifindex to it.
std::optional<std::string> directRoute(platform::rtnl::RouteSocket& socket, std::uint32_t address,
                                       const std::string& label, std::uint32_t& ifindex,
                                       std::optional<NetlinkError>& error)
{
    const IpAddress ip = IpAddress::v4(htonl(address));
    std::optional<platform::rtnl::Route> route;
    if (std::optional<NetlinkError> failed = socket.getRoute(ip, route)) {
        if (failed->failure != NetlinkFailure::Reply) {
            error = failed;
            return std::string();
        }
        return label + ": not on a directly connected network: no route to " + ip.text();
    }
    if (!route || route->type != RTN_UNICAST)
        return label + ": not on a directly connected network: no route to " + ip.text();
    if (!route->direct())
        return label + ": not on a directly connected network: it is reached through " + route->gateway.text()
               + " (" + interfaceName(route->outputIfindex) + "); scan a range of a link of this machine";
    ifindex = route->outputIfindex;
    return std::nullopt;
}

}  // namespace

std::optional<std::string> planScan(platform::rtnl::RouteSocket& socket, const std::string& target, int family,
                                    bool force, ScanPlan& plan, std::optional<NetlinkError>& error)
{
    plan.label = target;
    std::vector<platform::rtnl::InterfaceAddress> addresses;
    if (std::optional<NetlinkError> failed = socket.dumpAddresses(0, addresses)) {
        error = failed;
        return std::string();
    }
    for (const auto& address : addresses)
        plan.own.push_back(address.address);
    const auto isOwn = [&](std::uint32_t a) {
        return std::find(plan.own.begin(), plan.own.end(), IpAddress::v4(htonl(a))) != plan.own.end();
    };

    if (std::optional<Range> range = parseCidr(target)) {
        if (family == AF_INET6)
            return plan.label + ": an IPv4 range, but -6 asks for IPv6 only";
        if (std::optional<std::string> refused = tooLarge(*range, force))
            return plan.label + ": it " + *refused;
        addHosts(*range, plan.v4);
        std::erase_if(plan.v4, isOwn);
        if (plan.v4.empty())
            return plan.label + ": no address to ask for but this machine's own";
        std::uint32_t firstLink = 0;
        std::uint32_t lastLink = 0;
        if (std::optional<std::string> refused = directRoute(socket, plan.v4.front(), plan.label, firstLink, error))
            return refused;
        if (std::optional<std::string> refused = directRoute(socket, plan.v4.back(), plan.label, lastLink, error))
            return refused;
        if (firstLink != lastLink)
            return plan.label + ": it spans more than one link (" + interfaceName(firstLink) + ", "
                   + interfaceName(lastLink) + "): scan each part on its own";
        return std::nullopt;
    }

    const std::uint32_t ifindex = target.size() < IF_NAMESIZE ? if_nametoindex(target.c_str()) : 0;
    if (ifindex == 0) {
        // What cannot be an IPv4 range is taken for an interface's name, and answered as one.
        plan.noSuchInterface = target.size() < IF_NAMESIZE && target.find_first_not_of("0123456789./") != target.npos
                               && target.find_first_of("/ ") == target.npos;
        if (plan.noSuchInterface)
            return plan.label + ": no such interface (nor an IPv4 range such as 10.0.0.0/24)";
        return plan.label + ": neither an IPv4 range (such as 10.0.0.0/24) nor an interface";
    }
    for (const auto& address : addresses) {
        if (address.ifindex != ifindex || address.address.family != AF_INET || family == AF_INET6)
            continue;
        Range range{ntohl(address.address.v4NetworkOrder()), address.prefixLength};
        range.network &= range.prefix == 0 ? 0 : ~std::uint32_t{0} << (32 - range.prefix);
        if (std::optional<std::string> refused = tooLarge(range, force))
            return plan.label + ": its subnet " + cidrText(range) + " " + *refused;
        addHosts(range, plan.v4);
    }
    std::sort(plan.v4.begin(), plan.v4.end());
    plan.v4.erase(std::unique(plan.v4.begin(), plan.v4.end()), plan.v4.end());
    std::erase_if(plan.v4, isOwn);
    if (family != AF_INET) {
        plan.v6Ifindex = ifindex;
        plan.v6Dev = interfaceName(ifindex);
    }
    if (plan.v4.empty() && plan.v6Ifindex == 0)
        return plan.label + ": no IPv4 subnet to scan";
    return std::nullopt;
}

}  // namespace quistral
