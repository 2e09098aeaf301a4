// A HOST's answers: validate, resolve, then per address a route get, a neighbour get on the route's
// interface and, when asked, a probe; own addresses are answered from the address and link lists.
#include "cli/quistral/host_lookup.h"

#include "cli/common/host_input.h"
#include "cli/quistral/discard_probe.h"
#include "platform/rtnl/neighbour_monitor.h"

// net/if.h before the kernel headers, whose compatibility guards then leave its definitions alone.
#include <net/if.h>
#include <linux/if_arp.h>
#include <linux/neighbour.h>
#include <linux/rtnetlink.h>

#include <algorithm>
#include <cstring>

namespace quistral {
namespace {

using platform::rtnl::NetlinkError;
using platform::rtnl::NetlinkFailure;

// Failures of the request itself, not answers about the host.
bool systemFailure(const NetlinkError& error)
{
    return error.failure != NetlinkFailure::Reply;
}

std::string seconds(std::chrono::milliseconds timeout)
{
    const long long ms = timeout.count();
    std::string text = std::to_string(ms / 1000);
    if (ms % 1000 != 0) {
        std::string fraction = std::to_string(1000 + ms % 1000).substr(1);
        while (fraction.back() == '0')
            fraction.pop_back();
        text += "." + fraction;
    }
    return text + " s";
}

std::string stateWords(std::uint16_t state)
{
    std::string words;
    for (std::string_view name : platform::rtnl::neighbourStateNames(state)) {
        if (!words.empty())
            words += ' ';
        words += name;
    }
    return words.empty() ? "NONE" : words;
}

}  // namespace

std::string interfaceName(std::uint32_t ifindex)
{
    char name[IF_NAMESIZE];
    if (ifindex != 0 && if_indextoname(ifindex, name) != nullptr)
        return name;
    return "[" + std::to_string(ifindex) + "]";
}

void takeNeighbour(const platform::rtnl::Neighbour& neighbour, HostAnswer& answer)
{
    answer.hasState = true;
    answer.state = neighbour.state;
    answer.router = neighbour.router();
    answer.ifindex = neighbour.ifindex;
    // An incomplete or failed entry's address, if it kept one, is not the host's current one; six
    // zero bytes are how some links report an unresolved entry.
    const bool usable = !(neighbour.state & (NUD_INCOMPLETE | NUD_FAILED)) && neighbour.hasLinkAddress
                        && !neighbour.linkAddress.empty() && !neighbour.linkAddress.allZero();
    if (usable) {
        answer.outcome = Outcome::Found;
        answer.mac = neighbour.linkAddress;
        answer.error.clear();
        return;
    }
    answer.outcome = Outcome::NoAddress;
    answer.mac = {};
    answer.error = "the entry holds no MAC address (" + stateWords(neighbour.state) + ")";
}

std::optional<NetlinkError> HostLookup::lookUp(const std::string& host, std::vector<HostAnswer>& answers)
{
    HostAnswer failed;
    failed.query = host;
    if (std::optional<std::string> problem = cli::hostInputProblem(host)) {
        failed.outcome = Outcome::BadInput;
        failed.error = "not a host name or address: it " + *problem;
        answers.push_back(std::move(failed));
        return std::nullopt;
    }
    const cli::Resolution resolution = cli::resolveHost(host, settings_.family);
    if (resolution.addresses.empty()) {
        failed.outcome = Outcome::NotResolved;
        failed.error = resolution.error;
        answers.push_back(std::move(failed));
        return std::nullopt;
    }
    for (const cli::HostAddress& address : resolution.addresses) {
        HostAnswer answer;
        answer.query = host;
        answer.address = address.address;
        answer.name = cli::reverseName(address);
        if (std::optional<NetlinkError> error = lookUpAddress(address, answer))
            return error;
        answers.push_back(std::move(answer));
    }
    return std::nullopt;
}

std::optional<NetlinkError> HostLookup::lookUpAddress(const cli::HostAddress& address, HostAnswer& answer)
{
    std::uint32_t ifindex = address.scope;
    if (ifindex == 0) {
        std::optional<platform::rtnl::Route> route;
        if (std::optional<NetlinkError> error = socket_.getRoute(address.address, route)) {
            if (systemFailure(*error))
                return error;
            answer.outcome = Outcome::NoRoute;
            answer.error = "no route to it: " + std::string(std::strerror(error->err));
            return std::nullopt;
        }
        if (!route) {
            answer.outcome = Outcome::NoRoute;
            answer.error = "no route to it";
            return std::nullopt;
        }
        if (route->local())
            return answerLocal(address, route->outputIfindex, answer);
        answer.ifindex = route->outputIfindex;
        if (route->type == RTN_BROADCAST || route->type == RTN_MULTICAST) {
            answer.dev = interfaceName(route->outputIfindex);
            answer.outcome = Outcome::NoEntry;
            answer.error = route->type == RTN_BROADCAST ? "a broadcast address has no MAC address of its own"
                                                        : "a multicast address has no neighbour entry";
            return std::nullopt;
        }
        if (route->type != RTN_UNICAST) {
            answer.dev = interfaceName(route->outputIfindex);
            answer.outcome = Outcome::NoRoute;
            answer.error = "no route to it (route type " + std::to_string(route->type) + ")";
            return std::nullopt;
        }
        if (!route->direct()) {
            answer.dev = interfaceName(route->outputIfindex);
            answer.outcome = Outcome::NotDirect;
            answer.gateway = route->gateway;
            answer.error = "not on a directly connected network: it is reached through " + route->gateway.text()
                           + ", whose MAC address the table holds";
            return std::nullopt;
        }
        ifindex = route->outputIfindex;
    } else {
        // A scoped link-local address names its link; it may still be one of ours.
        if (std::optional<NetlinkError> error = loadLocalTables())
            return error;
        const bool own = std::any_of(addresses_.begin(), addresses_.end(), [&](const auto& local) {
            return local.address == address.address && local.ifindex == address.scope;
        });
        if (own)
            return answerLocal(address, address.scope, answer);
    }
    answer.ifindex = ifindex;
    answer.dev = interfaceName(ifindex);
    std::optional<platform::rtnl::Neighbour> neighbour;
    if (std::optional<NetlinkError> error = socket_.getNeighbour(address.address, ifindex, neighbour)) {
        if (systemFailure(*error))
            return error;
        answer.outcome = Outcome::NoEntry;
        answer.error = "cannot read its neighbour entry: " + std::string(std::strerror(error->err));
        return std::nullopt;
    }
    if (neighbour) {
        takeNeighbour(*neighbour, answer);
    } else {
        answer.outcome = Outcome::NoEntry;
        answer.error = "no entry in the neighbour table";
    }
    if (answer.outcome != Outcome::Found && settings_.probe)
        return probe(address, answer);
    return std::nullopt;
}

std::optional<NetlinkError> HostLookup::probe(const cli::HostAddress& address, HostAnswer& answer)
{
    platform::rtnl::NeighbourMonitor monitor;
    // Subscribed before the datagram leaves, so that the answer cannot come first.
    if (std::optional<NetlinkError> error = monitor.open())
        return error;
    if (std::optional<std::string> problem = sendDiscardDatagram(address)) {
        answer.outcome = Outcome::NoAnswer;
        answer.error = *problem;
        return std::nullopt;
    }
    std::optional<platform::rtnl::Neighbour> resolved;
    if (std::optional<NetlinkError> error = monitor.waitResolved(address.address, answer.ifindex,
                                                                 settings_.timeout, resolved))
        return error;
    if (!resolved) {
        answer.outcome = Outcome::NoAnswer;
        answer.error = "no answer to the probe within " + seconds(settings_.timeout);
        return std::nullopt;
    }
    takeNeighbour(*resolved, answer);
    if (answer.outcome != Outcome::Found) {
        answer.outcome = Outcome::NoAnswer;
        answer.error = "no answer to the probe (" + stateWords(resolved->state) + ")";
    }
    return std::nullopt;
}

std::optional<NetlinkError> HostLookup::loadLocalTables()
{
    if (localTablesLoaded_)
        return std::nullopt;
    if (std::optional<NetlinkError> error = socket_.dumpAddresses(0, addresses_))
        return error;
    if (std::optional<NetlinkError> error = socket_.dumpLinks(links_))
        return error;
    localTablesLoaded_ = true;
    return std::nullopt;
}

std::optional<NetlinkError> HostLookup::answerLocal(const cli::HostAddress& address, std::uint32_t routeIfindex,
                                                    HostAnswer& answer)
{
    if (std::optional<NetlinkError> error = loadLocalTables())
        return error;
    // The kernel routes its own addresses through the loopback; the adapter is the one that holds it.
    std::uint32_t ifindex = routeIfindex;
    const auto held = std::find_if(addresses_.begin(), addresses_.end(),
                                   [&](const auto& local) { return local.address == address.address; });
    if (held != addresses_.end())
        ifindex = held->ifindex;
    answer.outcome = Outcome::Local;
    answer.ifindex = ifindex;
    const auto link = std::find_if(links_.begin(), links_.end(), [&](const auto& l) { return l.index == ifindex; });
    if (link == links_.end()) {
        answer.dev = interfaceName(ifindex);
        return std::nullopt;
    }
    answer.dev = link->name;
    const bool loopback = link->type == ARPHRD_LOOPBACK || (link->flags & IFF_LOOPBACK) != 0;
    if (!loopback && link->hasAddress && !link->address.empty() && !link->address.allZero())
        answer.mac = link->address;
    return std::nullopt;
}

}  // namespace quistral
