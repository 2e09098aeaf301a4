// A HOST's answers: validate, resolve, then per address a route get, a neighbour get on the route's
// interface and, when asked, a probe; own addresses are answered from the address and link lists.
#include "cli/quistral/host_lookup.h"

#include "cli/common/host_input.h"
#include "cli/common/mac_input.h"
#include "cli/common/reverse_names.h"
#include "cli/quistral/parallel_probe.h"
#include "platform/rtnl/neighbour_state.h"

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
    // Reply stands apart because it carries an error number for the request: the route and
    // neighbour queries below turn it into a NoRoute or NoEntry answer instead of passing it up.
    return error.failure != NetlinkFailure::Reply;
}

}  // namespace

// Joins the names of the set state bits with single spaces. A state for which there is no name,
// such as 0, becomes "NONE", so the text in messages is not left blank.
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

// Asks the system for the current name. Index 0 and an interface that has gone have none and are
// shown by number, for example "[7]", so callers can put the result in a message without checking
// it.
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
    // The rule of every mode: an entry that holds no MAC of a host is not one (and six zero bytes
    // are how some links report an unresolved entry).
    const bool usable = neighbour.isHost();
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
    if (std::optional<cli::MacInput> mac = cli::parseMacInput(host)) {
        if (mac->isPrefix()) {
            failed.outcome = Outcome::Prefix;
            failed.mac = mac->address;
            answers.push_back(std::move(failed));
            return std::nullopt;
        }
        return lookUpMac(host, mac->address, answers);
    }
    if (std::optional<std::string> problem = cli::macInputProblem(host)) {
        failed.outcome = Outcome::BadInput;
        failed.error = std::move(*problem);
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
        if (std::optional<NetlinkError> error = lookUpAddress(address, answer)) {
            if (!systemFailure(*error))
                return error;
            answer.outcome = Outcome::SystemFailure;
            answer.error = platform::rtnl::describe(*error);
        }
        answers.push_back(std::move(answer));
        asked_.resize(answers.size());
        asked_.back() = address;
        // A link-local address found on one interface is probed and named there.
        if (address.scope == 0 && answers.back().ifindex != 0 && address.address.family == AF_INET6
            && address.address.isLinkLocal())
            asked_.back()->scope = answers.back().ifindex;
    }
    return std::nullopt;
}

// Works in three passes over one vector: every HOST is looked up, then unanswered addresses are
// probed, then reverse names are fetched. The later passes change answers in place, so order and
// count are fixed after the first.
std::vector<HostAnswer> HostLookup::lookUpAll(const std::vector<std::string>& hosts)
{
    std::vector<HostAnswer> answers;
    for (const std::string& host : hosts) {
        const std::size_t before = answers.size();
        if (std::optional<NetlinkError> error = lookUp(host, answers)) {
            // Takes back what this HOST had added, so that it ends up with one failure and not a
            // mixture. With 2 answers before and 1 added, both vectors go from 3 back to 2, and
            // the failure becomes the third answer. The remaining HOSTs are still looked up.
            answers.resize(before);
            asked_.resize(before);
            HostAnswer failed;
            failed.query = host;
            failed.outcome = Outcome::SystemFailure;
            failed.error = platform::rtnl::describe(*error);
            answers.push_back(std::move(failed));
        }
        // MAC, prefix and failure answers put nothing in asked_. Empty slots for them keep both
        // vectors the same length, which the passes below need when they use one index for both.
        asked_.resize(answers.size());
    }
    if (settings_.probe) {
        // Each target points into answers, so that vector must not grow or shrink until probeAll()
        // has returned.
        std::vector<ProbeTarget> targets;
        for (std::size_t i = 0; i < answers.size(); ++i) {
            const Outcome outcome = answers[i].outcome;
            // The index test leaves out link-local addresses whose interface could not be settled:
            // they are NoEntry as well, but with an ifindex of 0 there is no link to probe on.
            if ((outcome == Outcome::NoEntry || outcome == Outcome::NoAddress) && asked_[i] && answers[i].ifindex != 0)
                targets.push_back({*asked_[i], answers[i].ifindex, &answers[i]});
        }
        probeAll(socket_, targets, settings_.timeout);
    }
    if (settings_.names) {
        std::vector<cli::HostAddress> addresses;
        // Remembers which answer each address came from. If answers 0 and 2 have addresses, this
        // holds 0 and 2, and the second name goes to answer 2.
        std::vector<std::size_t> which;
        for (std::size_t i = 0; i < answers.size(); ++i) {
            if (answers[i].address.family == 0)
                continue;
            // Answers found by MAC have an address but no asked_ slot filled, so theirs is passed
            // without a scope.
            addresses.push_back(asked_[i] ? *asked_[i] : cli::HostAddress{answers[i].address, 0});
            which.push_back(i);
        }
        std::vector<std::optional<std::string>> names = cli::reverseNames(addresses);
        for (std::size_t n = 0; n < which.size(); ++n)
            answers[which[n]].name = std::move(names[n]);
    }
    return answers;
}

// Finds the interface of a link-local address given without one, by collecting the interfaces that
// have it as their own or as a neighbour. ifindex is set only when there is exactly one. Otherwise
// it stays unchanged, the answer explains why, and nullopt is still returned, so the caller has to
// test ifindex.
std::optional<NetlinkError> HostLookup::zoneOf(const cli::HostAddress& address, HostAnswer& answer,
                                               std::uint32_t& ifindex)
{
    if (std::optional<NetlinkError> error = loadLocalTables())
        return error;
    if (std::optional<NetlinkError> error = loadNeighbours())
        return error;
    std::vector<std::uint32_t> holders;
    const auto hold = [&](std::uint32_t index) {
        // One interface can turn up in both tables or for several entries; counting it twice would
        // make a clear case look ambiguous.
        if (std::find(holders.begin(), holders.end(), index) == holders.end())
            holders.push_back(index);
    };
    for (const auto& local : addresses_) {
        if (local.address == address.address)
            hold(local.ifindex);
    }
    for (const auto& neighbour : neighbours_) {
        if (neighbour.address == address.address)
            hold(neighbour.ifindex);
    }
    // Puts the names in the message in interface order and makes the suggested one the lowest
    // index: holders 5 and 2 are listed as 2, 5, and 2 is suggested.
    std::sort(holders.begin(), holders.end());
    if (holders.size() == 1) {
        ifindex = holders.front();
        return std::nullopt;
    }
    answer.outcome = Outcome::NoEntry;
    if (holders.empty()) {
        answer.error = "a link-local address needs its interface, and no interface holds it: give one, as in "
                       + address.address.text() + "%eth0";
        return std::nullopt;
    }
    std::string names;
    for (std::uint32_t index : holders)
        names += (names.empty() ? "" : ", ") + interfaceName(index);
    answer.error = "a link-local address needs its interface, and more than one holds it (" + names
                   + "): give one, as in " + address.address.text() + "%" + interfaceName(holders.front());
    return std::nullopt;
}

// Fetches the table once and keeps it for later HOSTs, so zoneOf() and lookUpMac() work on the
// same snapshot and do not see entries made after it. The chosen family is passed to the dump,
// which limits what both of them can find.
std::optional<NetlinkError> HostLookup::loadNeighbours()
{
    if (neighboursLoaded_)
        return std::nullopt;
    if (std::optional<NetlinkError> error =
            socket_.dumpNeighbours(static_cast<std::uint8_t>(settings_.family), neighbours_))
        return error;
    // Set only after a successful dump, so a failed one is tried again at the next call.
    neighboursLoaded_ = true;
    return std::nullopt;
}

std::optional<NetlinkError> HostLookup::lookUpAddress(const cli::HostAddress& address, HostAnswer& answer)
{
    std::uint32_t ifindex = address.scope;
    // fe80::/10 is on every link: the route would name one of them at random.
    const bool linkLocal = address.address.family == AF_INET6 && address.address.isLinkLocal();
    if (ifindex == 0 && linkLocal) {
        if (std::optional<NetlinkError> error = zoneOf(address, answer, ifindex))
            return error;
        if (ifindex == 0)
            return std::nullopt;
    }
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
            return local.address == address.address && local.ifindex == ifindex;
        });
        if (own)
            return answerLocal(address, ifindex, answer);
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
    return std::nullopt;
}

// Scans the loaded neighbour table from end to end and appends one answer per usable entry, so a
// host known by an IPv4 and an IPv6 address gives two. The MAC is compared whole; prefixes have
// been dealt with in lookUp().
std::optional<NetlinkError> HostLookup::lookUpMac(const std::string& host, const platform::rtnl::MacAddress& mac,
                                                  std::vector<HostAnswer>& answers)
{
    if (std::optional<NetlinkError> error = loadNeighbours())
        return error;
    bool held = false;
    for (const platform::rtnl::Neighbour& neighbour : neighbours_) {
        if (!neighbour.hasLinkAddress || !(neighbour.linkAddress == mac))
            continue;
        HostAnswer answer;
        answer.query = host;
        answer.address = neighbour.address;
        answer.dev = interfaceName(neighbour.ifindex);
        takeNeighbour(neighbour, answer);
        // A failed or incomplete entry's leftover address is not where the MAC is now.
        if (answer.outcome != Outcome::Found)
            continue;
        answers.push_back(std::move(answer));
        held = true;
    }
    // Entries that were skipped as unusable do not count as holding it. The MAC is kept in this
    // single answer, so that its vendor can still be told.
    if (!held) {
        HostAnswer answer;
        answer.query = host;
        answer.outcome = Outcome::MacNotHeld;
        answer.mac = mac;
        answer.error = "no entry in the neighbour table holds it";
        answers.push_back(std::move(answer));
    }
    return std::nullopt;
}

// Loads this machine's addresses and links together, once. The flag is set after both dumps, so
// code that runs after a successful call can rely on both tables. The addresses are asked for with
// family 0, whatever family was chosen for the lookup.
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

// Answers for one of this machine's own addresses from the local tables, without a neighbour
// query. The outcome is Local even when no MAC can be given.
std::optional<NetlinkError> HostLookup::answerLocal(const cli::HostAddress& address, std::uint32_t routeIfindex,
                                                    HostAnswer& answer)
{
    if (std::optional<NetlinkError> error = loadLocalTables())
        return error;
    // The kernel routes its own addresses through the loopback; the adapter is the one that holds it.
    std::uint32_t ifindex = routeIfindex;
    const auto held = std::find_if(addresses_.begin(), addresses_.end(),
                                   [&](const auto& local) { return local.address == address.address; });
    // The route's interface stays in use when no listed address matches, as happens with
    // loopback-network addresses that are local without being assigned one by one.
    if (held != addresses_.end())
        ifindex = held->ifindex;
    answer.outcome = Outcome::Local;
    answer.ifindex = ifindex;
    const auto link = std::find_if(links_.begin(), links_.end(), [&](const auto& l) { return l.index == ifindex; });
    // An interface that is not in the link dump gets its name from the system and has no MAC in
    // the answer.
    if (link == links_.end()) {
        answer.dev = interfaceName(ifindex);
        return std::nullopt;
    }
    answer.dev = link->name;
    const bool loopback = link->type == ARPHRD_LOOPBACK || (link->flags & IFF_LOOPBACK) != 0;
    // A loopback or all-zero address is not a real MAC. Leaving the field empty is what makes the
    // text output say that there is none.
    if (!loopback && link->hasAddress && !link->address.empty() && !link->address.allZero())
        answer.mac = link->address;
    return std::nullopt;
}

}  // namespace quistral
