// The scan's ranges: a CIDR text read strictly, an interface's subnets from its addresses, and a
// route get for each piece of a range that the routes cut, so that nothing goes through a gateway.
#include "cli/quistral/scan_plan.h"

#include "cli/common/host_input.h"
#include "cli/quistral/host_lookup.h"

#include <arpa/inet.h>
#include <linux/rtnetlink.h>
#include <net/if.h>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace quistral {
namespace {

using platform::rtnl::IpAddress;
using platform::rtnl::NetlinkError;
using platform::rtnl::NetlinkFailure;

// Turns a scan target into the sorted list of IPv4 addresses to ask. planScan first tries the text
// as a CIDR range and otherwise as an interface, whose IPv4 subnets it collects. Either way a
// Range passes tooLarge before addHosts expands it, and this machine's own addresses are taken
// out. A typed range must also pass directRoute at its lowest and highest address. Arithmetic is
// done in host order, and addresses are converted to network order only for IpAddress.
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
        // Only one or two digits reach stoul, so it cannot throw, and signs or blanks, which it
        // would accept, are refused.
        if (digits.empty() || digits.size() > 2 || digits.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        prefix = static_cast<unsigned>(std::stoul(digits));
        if (prefix > 32)
            return std::nullopt;
    }
    // Shifting a 32-bit value by 32 is undefined, hence the separate case for /0. For /24 the
    // shift is 8 and the mask 0xffffff00.
    const std::uint32_t mask = prefix == 0 ? 0 : ~std::uint32_t{0} << (32 - prefix);
    return Range{ntohl(parsed.s_addr) & mask, prefix};
}

// The addresses of a range that a host can hold: without the network and broadcast addresses,
// except in a /31 and a /32, which have none.
AddressSpan hostsOf(const Range& range)
{
    const std::uint64_t size = std::uint64_t{1} << (32 - range.prefix);
    std::uint64_t first = range.network;
    std::uint64_t last = first + size - 1;
    if (range.prefix < 31) {
        ++first;
        --last;
    }
    return {static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(last)};
}

std::optional<std::string> tooLarge(std::uint64_t count, bool force)
{
    if (force || count <= kLargestUnforcedCount)
        return std::nullopt;
    return std::to_string(count) + " addresses, more than a /16 (65536); give --force to scan it all the same";
}

std::string ipText(std::uint32_t address)
{
    return IpAddress::v4(htonl(address)).text();
}

// Checks that the route to address leaves directly by an interface; sets ifindex to it, or to 0
// for an address of this machine or a broadcast address, which are not asked for.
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
    if (route && (route->type == RTN_LOCAL || route->type == RTN_BROADCAST)) {
        ifindex = 0;
        return std::nullopt;
    }
    if (!route || route->type != RTN_UNICAST)
        return label + ": not on a directly connected network: no route to " + ip.text();
    if (!route->direct())
        return label + ": not on a directly connected network: " + ip.text() + " is reached through "
               + route->gateway.text() + " (" + interfaceName(route->outputIfindex)
               + "); scan a range of a link of this machine";
    ifindex = route->outputIfindex;
    return std::nullopt;
}

// Whether a rule's source selector takes any address, or one of ours.
bool fromUs(const platform::rtnl::Rule& rule, const std::vector<IpAddress>& own)
{
    if (rule.sourceLength == 0)
        return true;
    const std::uint32_t mask = ~std::uint32_t{0} << (32 - rule.sourceLength);
    return std::any_of(own.begin(), own.end(), [&](const IpAddress& address) {
        return address.family == AF_INET
               && ((ntohl(address.v4NetworkOrder()) ^ ntohl(rule.source.v4NetworkOrder())) & mask) == 0;
    });
}

// Adds the ends of prefix/length that fall inside span to cuts.
void cutBy(const IpAddress& prefix, unsigned length, const AddressSpan& span, std::vector<std::uint32_t>& cuts)
{
    if (length == 0 || length > 32 || prefix.family != AF_INET)
        return;
    const std::uint64_t first = ntohl(prefix.v4NetworkOrder()) & (~std::uint32_t{0} << (32 - length));
    const std::uint64_t last = first + (std::uint64_t{1} << (32 - length)) - 1;
    if (last < span.first || first > span.last)
        return;
    if (first > span.first)
        cuts.push_back(static_cast<std::uint32_t>(first));
    if (last < span.last)
        cuts.push_back(static_cast<std::uint32_t>(last + 1));
}

// What cuts a range into pieces: the routes of every table and the policy rules, read once.
struct Cutters {
    std::vector<platform::rtnl::Route> routes;
    std::vector<platform::rtnl::Rule> rules;
};

bool loadCutters(platform::rtnl::RouteSocket& socket, Cutters& cutters, std::optional<NetlinkError>& error)
{
    if (std::optional<NetlinkError> failed = socket.dumpRoutes(AF_INET, cutters.routes)) {
        error = failed;
        return false;
    }
    if (std::optional<NetlinkError> failed = socket.dumpRules(AF_INET, cutters.rules)) {
        error = failed;
        return false;
    }
    return true;
}

// Every address of span goes out directly by one link. The routes of every table, and the policy
// rules for our sources that select a destination prefix of their own, cut the span into pieces
// within which no route or rule begins or ends, so that one route get for each piece answers for
// all of its addresses, whichever rule and table the kernel takes it from. link: that link, or 0
// when the span holds only this machine's own and broadcast addresses.
std::optional<std::string> onOneLink(platform::rtnl::RouteSocket& socket, const AddressSpan& span,
                                     const Cutters& cutters, const std::vector<IpAddress>& own,
                                     const std::string& label, std::uint32_t& link, std::optional<NetlinkError>& error)
{
    std::vector<std::uint32_t> cuts{span.first};
    for (const platform::rtnl::Route& route : cutters.routes)
        cutBy(route.destination, route.prefixLength, span, cuts);
    for (const platform::rtnl::Rule& rule : cutters.rules) {
        if (fromUs(rule, own))
            cutBy(rule.destination, rule.destinationLength, span, cuts);
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    link = 0;
    for (std::uint32_t cut : cuts) {
        std::uint32_t ifindex = 0;
        if (std::optional<std::string> refused = directRoute(socket, cut, label, ifindex, error))
            return refused;
        if (ifindex == 0)
            continue;
        if (link != 0 && ifindex != link)
            return label + ": it spans more than one link (" + interfaceName(link) + ", " + interfaceName(ifindex)
                   + " from " + ipText(cut) + "): scan each part on its own";
        link = ifindex;
    }
    return std::nullopt;
}

// Sorted, with spans that overlap or touch made one: each address is asked for once.
std::vector<AddressSpan> merged(std::vector<AddressSpan> spans)
{
    std::sort(spans.begin(), spans.end(), [](const AddressSpan& a, const AddressSpan& b) { return a.first < b.first; });
    std::vector<AddressSpan> merged;
    for (const AddressSpan& span : spans) {
        if (!merged.empty() && std::uint64_t{span.first} <= std::uint64_t{merged.back().last} + 1)
            merged.back().last = std::max(merged.back().last, span.last);
        else
            merged.push_back(span);
    }
    return merged;
}

// Whether the spans hold this machine's own addresses alone.
bool ownOnly(const ScanPlan& plan)
{
    std::uint64_t own = 0;
    for (const IpAddress& address : plan.own) {
        const std::uint32_t a = ntohl(address.v4NetworkOrder());
        own += address.family == AF_INET && std::any_of(plan.v4.begin(), plan.v4.end(), [&](const AddressSpan& span) {
                   return span.first <= a && a <= span.last;
               });
    }
    return own >= plan.v4Count();
}

bool loadOwn(platform::rtnl::RouteSocket& socket, ScanPlan& plan,
             std::vector<platform::rtnl::InterfaceAddress>& addresses, std::optional<NetlinkError>& error)
{
    if (std::optional<NetlinkError> failed = socket.dumpAddresses(0, addresses)) {
        error = failed;
        return false;
    }
    for (const auto& address : addresses)
        plan.own.push_back(address.address);
    return true;
}

}  // namespace

std::uint64_t ScanPlan::v4Count() const
{
    std::uint64_t count = 0;
    for (const AddressSpan& span : v4)
        count += std::uint64_t{span.last} - span.first + 1;
    return count;
}

bool ScanPlan::isOwn(const IpAddress& address) const
{
    return std::find(own.begin(), own.end(), address) != own.end();
}

bool ScanPlan::asks(std::uint32_t address) const
{
    const auto after = std::upper_bound(v4.begin(), v4.end(), address,
                                        [](std::uint32_t a, const AddressSpan& span) { return a < span.first; });
    return after != v4.begin() && address <= std::prev(after)->last && !isOwn(IpAddress::v4(htonl(address)));
}

std::optional<std::string> planScan(platform::rtnl::RouteSocket& socket, const std::string& target, int family,
                                    bool force, ScanPlan& plan, std::optional<NetlinkError>& error)
{
    plan.label = target;
    std::vector<platform::rtnl::InterfaceAddress> addresses;
    if (!loadOwn(socket, plan, addresses, error))
        return std::string();

    if (std::optional<Range> range = parseCidr(target)) {
        if (family == AF_INET6)
            return plan.label + ": an IPv4 range, but -6 asks for IPv6 only";
        plan.v4.push_back(hostsOf(*range));
        if (std::optional<std::string> refused = tooLarge(plan.v4Count(), force))
            return plan.label + ": it has " + *refused;
        if (ownOnly(plan))
            return plan.label + ": no address to ask for but this machine's own";
        Cutters cutters;
        if (!loadCutters(socket, cutters, error))
            return std::string();
        std::optional<std::string> refused =
            onOneLink(socket, plan.v4.front(), cutters, plan.own, plan.label, plan.v4Ifindex, error);
        if (plan.chosenIfindex == 0 || error)
            return refused;
        // A named link takes the range as it is: a device on factory settings is found that way.
        plan.offLink = refused.has_value() || plan.v4Ifindex != plan.chosenIfindex;
        plan.v4Ifindex = plan.chosenIfindex;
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
    if (plan.chosenIfindex != 0 && plan.chosenIfindex != ifindex)
        return plan.label + ": an interface, and -I names another";
    plan.v4Ifindex = ifindex;
    for (const auto& address : addresses) {
        if (address.ifindex != ifindex || address.address.family != AF_INET || family == AF_INET6)
            continue;
        Range range{ntohl(address.address.v4NetworkOrder()), address.prefixLength};
        range.network &= range.prefix == 0 ? 0 : ~std::uint32_t{0} << (32 - range.prefix);
        plan.v4.push_back(hostsOf(range));
    }
    plan.v4 = merged(std::move(plan.v4));
    if (std::optional<std::string> refused = tooLarge(plan.v4Count(), force))
        return plan.label + ": its subnets hold " + *refused;
    if (family != AF_INET) {
        plan.v6Ifindex = ifindex;
        plan.v6Dev = interfaceName(ifindex);
    }
    if (plan.v4.empty() && plan.v6Ifindex == 0)
        return plan.label + ": no IPv4 subnet to scan";
    return std::nullopt;
}

std::optional<std::string> planScanList(platform::rtnl::RouteSocket& socket, const std::vector<PlanTarget>& targets,
                                        const std::string& label, int family, bool force, ScanPlan& plan,
                                        std::optional<NetlinkError>& error)
{
    plan.label = label;
    std::vector<platform::rtnl::InterfaceAddress> addresses;
    if (!loadOwn(socket, plan, addresses, error))
        return std::string();
    if (family == AF_INET6)
        return plan.label + ": IPv4 addresses and ranges, but -6 asks for IPv6 only";
    if (targets.empty())
        return plan.label + ": no address or range in it";
    std::vector<AddressSpan> spans;
    for (const PlanTarget& target : targets) {
        const std::optional<Range> range = parseCidr(target.text);
        if (!range)
            return target.where + ": not an IPv4 address or range (such as 10.0.0.0/24): " + target.text;
        spans.push_back(hostsOf(*range));
    }
    plan.v4 = merged(spans);
    if (std::optional<std::string> refused = tooLarge(plan.v4Count(), force))
        return plan.label + ": its ranges hold " + *refused;
    if (ownOnly(plan))
        return plan.label + ": no address to ask for but this machine's own";
    Cutters cutters;
    if (!loadCutters(socket, cutters, error))
        return std::string();
    // Each line as a range on the command line, and all of them on one link.
    std::uint32_t link = 0;
    std::size_t linkLine = 0;
    bool off = false;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const std::string what = targets[i].where + ": " + targets[i].text;
        std::uint32_t ifindex = 0;
        std::optional<std::string> refused = onOneLink(socket, spans[i], cutters, plan.own, what, ifindex, error);
        if (error)
            return std::string();
        if (refused && plan.chosenIfindex == 0)
            return refused;
        off = off || refused.has_value();
        if (refused || ifindex == 0)
            continue;
        if (link == 0) {
            link = ifindex;
            linkLine = i;
        } else if (ifindex != link) {
            if (plan.chosenIfindex == 0)
                return what + ": it is on " + interfaceName(ifindex) + ", " + targets[linkLine].where + " on "
                       + interfaceName(link) + ": scan each link on its own";
            off = true;
        }
    }
    plan.v4Ifindex = link;
    if (plan.chosenIfindex != 0) {
        plan.offLink = off || link != plan.chosenIfindex;
        plan.v4Ifindex = plan.chosenIfindex;
    }
    return std::nullopt;
}

}  // namespace quistral
